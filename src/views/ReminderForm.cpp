/*
 * Shows due or overdue reminders in a modal window and lets the user acknowledge, delete or
 * reactivate them. The first show runs the special-day step, selects the entries and resets the
 * table model, unless UseEntries supplied a list beforehand. The model reads the window's own
 * entries and builds row texts on demand. Selecting a row copies it to currentRec_, which feeds
 * the label and the details. Buttons and keys end in SetReminderState, which stores a change
 * before it updates the row, the list windows and the calendars.
 */
#include "views/ReminderForm.h"
#include "ui/Accessible.h"

#include "app/MainForm.h"
#include "platform/Clock.h"
#include "ui/Beep.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>

namespace mirvalo {

namespace {

struct Column {
    const char* caption;
    int width;
};
// The widths add up to 765 of the list's 790 pixels. The number of columns, 8, is repeated in
// columnCount, headerData and the width loop, and ReminderRowTexts has to deliver its texts in
// this order; a new column touches all of them.
const Column kColumns[] = {
    {"    Datum von - bis", 175},
    {"Zeit von - bis", 95},
    {"Termin", 295},
    {"Z", 25},
    {"P", 25},
    {"M", 25},
    {"K", 25},
    {"Besitzer", 100},
};

// Geometry of the window's client area.
constexpr int kClientWidth = 806;
constexpr int kListTop = 8;
constexpr int kListHeight = 260;
constexpr int kLabelTop = 274;
constexpr int kLabelHeight = 50;
constexpr int kButtonTop = 332;
constexpr int kButtonHeight = 30;
constexpr int kMemoTop = 372;
constexpr int kMemoHeight = 130;

QColor ToColor(const TRgb& c) {
    return QColor(c.r, c.g, c.b);
}

// The row keeps its colour when selected, so the distance stays readable; the
// selection shows as a navy frame around the row. A cell is its colour, the state
// picture and one line of text: drawn directly, which makes the window's first
// paint cheaper than the general delegate's layout of every cell.
class ReminderRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class is not called, so only what is drawn here appears; the text is black whatever
    // ForegroundRole says.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect cell = option.rect;
        painter->fillRect(cell, index.data(Qt::BackgroundRole).value<QBrush>());
        constexpr int kMargin = 3;
        int left = cell.left() + kMargin;
        if (const QVariant picture = index.data(Qt::DecorationRole); picture.isValid()) {
            const QSize size = option.decorationSize;
            picture.value<QIcon>().paint(painter,
                                         QRect(QPoint(left, cell.top() + (cell.height() - size.height()) / 2), size));
            // The text starts behind the picture; cells without one start at the plain margin.
            left += size.width() + kMargin;
        }
        const QRect textRect(QPoint(left, cell.top()), QPoint(cell.right() - kMargin, cell.bottom()));
        const QString text =
            option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
        painter->setPen(Qt::black);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        // Each cell draws only its upper and lower edge, and the edges of neighbouring cells join
        // into lines across the row. The upper line sits one pixel lower to leave room for the
        // two-pixel pen. Saving and restoring keeps the navy pen from the cells painted next.
        if ((option.state & QStyle::State_Selected) != 0) {
            painter->save();
            painter->setPen(QPen(QColor(0, 0, 128), 2));
            painter->drawLine(cell.topLeft() + QPoint(0, 1), cell.topRight() + QPoint(0, 1));
            painter->drawLine(cell.bottomLeft(), cell.bottomRight());
            painter->restore();
        }
    }
};

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int left, int width) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // In a dialog, a focused auto-default button would take over the Enter key; with this off,
    // Enter stays with the one button set as default.
    b->setAutoDefault(false);
    b->setGeometry(left, kButtonTop, width, kButtonHeight);
    return b;
}

} // namespace

// The rows over the window's entries. Texts are made when a row is first shown,
// so a long list costs nothing for the rows nobody scrolls to.
class ReminderRowModel : public QAbstractTableModel {
public:
    // entries is kept as a reference, so the list must outlive the model's use by the view. The
    // password is a copy taken now.
    ReminderRowModel(QObject* parent, const TKalRecList& entries, int mode, std::string password)
        : QAbstractTableModel(parent), entries_(entries), mode_(mode), password_(std::move(password)) {}

    // Must follow every refill of the entries: rowCount comes from texts_, so the view knows
    // nothing of new entries before this. An empty QStringList marks a row whose texts are not
    // made yet.
    void Reset() {
        beginResetModel();
        texts_.assign(static_cast<std::size_t>(entries_.Count()), QStringList());
        endResetModel();
    }
    // Put the changed record into the entries first. Clearing the cached texts makes the next
    // request build them from there, and the signal has the whole row repainted. The row is not
    // range-checked.
    void RowChanged(int row) {
        texts_[static_cast<std::size_t>(row)].clear();
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    // Fills the cache from a const method, hence the mutable member. The reference holds only
    // until the row is changed or the model is reset.
    const QStringList& Texts(int row) const {
        QStringList& t = texts_[static_cast<std::size_t>(row)];
        if (t.isEmpty()) {
            t = ReminderRowTexts(entries_[row], password_);
        }
        return t;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A table has no child rows, so a valid parent gets 0.
        return parent.isValid() ? 0 : static_cast<int>(texts_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 8; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const TKalRec& rec = entries_[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return Texts(index.row()).value(index.column());
        case Qt::BackgroundRole:
            return QBrush(ToColor(ReminderRowColour(rec.DaysAway, mode_)));
        case Qt::ForegroundRole:
            return QBrush(Qt::black);
        case Qt::AccessibleTextRole:
            // The colour of the row, in words: the first cell says it with the date.
            if (index.column() == 0) {
                return Texts(index.row()).value(0) + QStringLiteral(", ") + ReminderUrgencyText(rec.DaysAway, mode_);
            }
            return {};
        case Qt::AccessibleDescriptionRole:
            return ReminderUrgencyText(rec.DaysAway, mode_);
        case Qt::DecorationRole:
            if (index.column() == 0) {
                const int image = ReminderStateImage(rec.DaysAway, mode_);
                // A negative number means the row has no picture; it must not reach ImageListIcon,
                // which would clamp it to the first one.
                if (image >= 0) {
                    return TReminderForm::ImageListIcon(image);
                }
            }
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= 8) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return QString::fromUtf8(kColumns[section].caption);
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(section == 0 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        }
        return {};
    }

private:
    const TKalRecList& entries_;
    int mode_;
    std::string password_;
    mutable std::vector<QStringList> texts_;
};

namespace {

// i indexes both arrays unchecked and must be 0 to 2.
QIcon DrawImage(int i) {
    static const TRgb colours[] = {{255, 100, 100}, {255, 255, 0}, {50, 255, 50}};
    static const char* marks[] = {"\u2039", "!", "\u203A"};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(ToColor(colours[i]));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setFont(MakeFont(QStringLiteral("MS Sans Serif"), 12, true));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(marks[i]));
    // The painter has to let go of the pixmap before the icon is made from it.
    p.end();
    return QIcon(pm);
}

} // namespace

QIcon TReminderForm::ImageListIcon(int index) {
    // Drawn once: a long list would otherwise paint a picture per row.
    static const QIcon images[] = {DrawImage(0), DrawImage(1), DrawImage(2)};
    // Out-of-range numbers take the nearest picture: -1 gives 0 and 7 gives 2.
    return images[std::clamp(index, 0, 2)];
}

// Any mode other than overdue is treated as due. The owner must not be null, since its password is
// read right here. The list stays empty until FormShow fills it.
TReminderForm::TReminderForm(TMainForm* owner, int mode)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      owner_(owner), mode_(mode == kReminderOverdue ? kReminderOverdue : kReminderDue) {
    setObjectName(QStringLiteral("ReminderForm"));
    setWindowTitle(QStringLiteral("REMINDER"));
    setModal(true);
    setFont(FormFont());

    model_ = new ReminderRowModel(this, entries_, mode_, owner_->ActivePassword());
    listView_ = new QTableView(this);
    listView_->setModel(model_);
    listView_->setObjectName(QStringLiteral("ListView"));
    listView_->setGeometry(8, kListTop, kClientWidth - 16, kListHeight);
    listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_->setShowGrid(true);
    listView_->setWordWrap(false); // one line per row, as in a report list
    listView_->verticalHeader()->hide();
    listView_->verticalHeader()->setDefaultSectionSize(20);
    listView_->horizontalHeader()->setSectionsClickable(false);
    listView_->horizontalHeader()->setHighlightSections(false);
    listView_->setItemDelegate(new ReminderRowDelegate(listView_));
    listView_->setIconSize(QSize(16, 16));
    for (int c = 0; c < 8; ++c) {
        listView_->setColumnWidth(c, kColumns[c].width);
    }
    // Connected after setModel, because that call gives the view a new selection model and a
    // connection to the earlier one would be lost.
    connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TReminderForm::ListViewSelectItem);
    NameAfterWindow(listView_, this);

    labelTermin_ = new QLabel(this);
    labelTermin_->setObjectName(QStringLiteral("LabelTermin"));
    labelTermin_->setTextFormat(Qt::PlainText); // record texts can look like markup
    labelTermin_->setFont(MakeFont(QStringLiteral("MS Sans Serif"), 19));
    QPalette navy = labelTermin_->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    labelTermin_->setPalette(navy);
    labelTermin_->setGeometry(8, kLabelTop, kClientWidth - 16, kLabelHeight);

    bitBtnClose_ = MakeButton(this, QStringLiteral("BitBtnClose"), QStringLiteral("(S)chließen"), 8, 110);
    bitBtnClose_->setDefault(true);
    bitBtnMehr_ = MakeButton(this, QStringLiteral("BitBtnMehr"), QString(), 128, 150);
    bitBtnLoeschen_ = MakeButton(this, QStringLiteral("BitBtnLoeschen"), QStringLiteral("(L)öschen"), 438, 110);
    // Off until a row is selected whose period allows deleting; see ListViewSelectItem.
    bitBtnLoeschen_->setEnabled(false);
    bitBtnAktiv_ = MakeButton(this, QStringLiteral("BitBtnAktiv"), QStringLiteral("(A)ktivieren"), 558, 110);
    bitBtnQuittieren_ = MakeButton(this, QStringLiteral("BitBtnQuittieren"), QStringLiteral("(Q)uittieren"), 678, 120);
    connect(bitBtnClose_, &QPushButton::clicked, this, &TReminderForm::BitBtnCloseClick);
    connect(bitBtnMehr_, &QPushButton::clicked, this, &TReminderForm::BitBtnMehrClick);
    connect(bitBtnLoeschen_, &QPushButton::clicked, this, &TReminderForm::BitBtnLoeschenClick);
    connect(bitBtnAktiv_, &QPushButton::clicked, this, &TReminderForm::BitBtnAktivClick);
    connect(bitBtnQuittieren_, &QPushButton::clicked, this, &TReminderForm::BitBtnQuittierenClick);

    // The window sees every key first, whichever control has the focus.
    for (QWidget* w : findChildren<QWidget*>()) {
        // Reaches only the widgets that exist by now, so this loop stays behind the creation of
        // the controls. The memo comes later and installs the filter itself.
        w->installEventFilter(this);
    }
    setFixedSize(kClientWidth, kMemoTop + kMemoHeight + 10);
}

// A child deleted early leaves its parent's list, so the base class does not delete it a second
// time.
TReminderForm::~TReminderForm() {
    // The model reads the entries, which go before the child widgets do.
    delete listView_;
}

void TReminderForm::showEvent(QShowEvent* event) {
    if (!shown_) {
        // Runs before the centring because it sets the final height, which the position depends
        // on. Showing the window again neither reloads the list nor moves it.
        FormShow();
        // In the middle of the desktop: the primary screen's free area.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QDialog::showEvent(event);
}

void TReminderForm::FormShow() {
    if (shown_) {
        return;
    }
    shown_ = true;
    // The click handler flips the flag, so starting from true leaves the details hidden, with
    // matching caption and height, and without filling the memo.
    showMore_ = true;
    BitBtnMehrClick();
    setWindowIcon(ImageListIcon(mode_ == kReminderDue ? 1 : 0));

    if (!prepared_) {
        // Comes before the selection below, so that the entries are read after this step has made
        // its changes. A list handed over by UseEntries is taken as it is, and both steps are
        // skipped.
        RunSpecialDayStep(*owner_, this);
    }
    if (mode_ == kReminderOverdue) {
        setWindowTitle(kOverdueCaption);
    }

    {
        const BusyCursor busy;
        if (!prepared_) {
            SelectReminderEntries(owner_->DataBase(), mode_, entries_);
        }
        // Needed for a prepared list as well, since UseEntries only fills the entries.
        model_->Reset();
    }
    if (entries_.Count() > 0) {
        listView_->setFocus();
    } else {
        // Without rows there is nothing to act on. The delete button needs no line here, as it has
        // been off since construction.
        labelTermin_->setText(kNoReminderText);
        bitBtnQuittieren_->setEnabled(false);
        bitBtnAktiv_->setEnabled(false);
    }
}

// Call this before the window is first shown: FormShow checks the flag once and then hands the
// rows to the view. The records are copied, so the caller's list may go afterwards.
void TReminderForm::UseEntries(const TKalRecList& selected) {
    entries_.Clear();
    for (const TKalRec& rec : selected) {
        entries_.Add(rec);
    }
    prepared_ = true;
}

void RunSpecialDayStep(TMainForm& main, QObject* sender) {
    const TProgramSettings& s = main.Settings();
    SpecialDayOutcome outcome;
    {
        const BusyCursor busy;
        outcome = RemindSpecialDays(main.DataBase(), Clock::Today(),
                                    {s.besondremind, s.besond_remind_vor, s.besond_remind_nach});
    }
    // Created and retired records are both announced one by one, while the calendars are refreshed
    // once at the end. The message waits until then, so the windows behind it are already up to
    // date.
    for (const TKalRec& rec : outcome.created) {
        main.NotifyListWindows(sender, rec);
    }
    for (const TKalRec& rec : outcome.retired) {
        main.NotifyListWindows(sender, rec);
    }
    if (outcome.Changed()) {
        main.RefreshCalendars();
    }
    if (outcome.failed > 0) {
        Dialogs::Message(QStringLiteral("Fehler"),
                         QStringLiteral("%1 quittierte Termine für besondere Tage konnten nicht als gelöscht "
                                        "markiert werden.")
                             .arg(outcome.failed),
                         DialogIcon::Error, Dialogs::OkButton(), mrOk);
    }
}

TRgb TReminderForm::RowColour(int row) const {
    return ReminderRowColour(entries_[row].DaysAway, mode_);
}

int TReminderForm::RowStateImage(int row) const {
    return ReminderStateImage(entries_[row].DaysAway, mode_);
}

// Goes through the model's cache, so this returns the same text the table shows. A column out of
// range gives an empty string; the row must be valid.
QString TReminderForm::CellText(int row, int column) const {
    return model_->Texts(row).value(column);
}

int TReminderForm::SelectedRow() const {
    const QModelIndexList rows = listView_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TReminderForm::ListViewSelectItem() {
    const int row = SelectedRow();
    // The signal also comes when a selection is cleared; label, details and currentRec_ then keep
    // the last record.
    if (row < 0 || row >= entries_.Count()) {
        return;
    }
    entries_.Get(row, currentRec_);
    labelTermin_->setText(ReminderLabelText(currentRec_, ReminderShownText(currentRec_, owner_->ActivePassword())));
    // Only records with period E can be deleted from here. The L key obeys this too, because it
    // goes through the button's enabled state.
    bitBtnLoeschen_->setEnabled(currentRec_.Period == 'E');
    FillDetails();
}

QPlainTextEdit* TReminderForm::Memo() {
    // Made when first needed: most reminders are closed without a look at a row.
    if (memo_ == nullptr) {
        memo_ = new QPlainTextEdit(this);
        memo_->setObjectName(QStringLiteral("Memo"));
        memo_->setReadOnly(true);
        memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The top at 372 lies below the folded window height of 367, so folding merely cuts the
        // memo off and nobody has to hide it.
        memo_->setGeometry(8, kMemoTop, kClientWidth - 16, kMemoHeight);
        memo_->installEventFilter(this);
        // In a scroll area the viewport is a widget of its own, so it gets the filter as well.
        memo_->viewport()->installEventFilter(this);
        // A child added to a window that is already visible stays hidden until it is shown
        // explicitly.
        memo_->show();
    }
    return memo_;
}

void TReminderForm::FillDetails() {
    QPlainTextEdit* memo = Memo();
    memo->clear();
    // Works from currentRec_, so the record must be copied there first. The text depends on
    // showMore_, which is why unfolding fills the memo again.
    memo->setPlainText(ReminderDetails(owner_->DataBase(), currentRec_, showMore_, owner_->ActivePassword()));
}

void TReminderForm::BitBtnMehrClick() {
    showMore_ = !showMore_;
    bitBtnMehr_->setText(QStringLiteral("(M)ehr ") +
                         (showMore_ ? QStringLiteral("ausblenden") : QStringLiteral("anzeigen")));
    if (showMore_) {
        // Unfolded, the height is 372 + 130 + 10 = 512; folded, it is 372 - 5 = 367.
        setFixedSize(kClientWidth, kMemoTop + kMemoHeight + 10);
        FillDetails();
    } else {
        setFixedSize(kClientWidth, kMemoTop - 5);
    }
}

void TReminderForm::SetReminderState(char newState) {
    const int row = SelectedRow();
    if (row < 0 || row >= entries_.Count()) {
        Beep(this);
        return;
    }
    // A working copy: if storing fails it is dropped, and the entries and the table remain
    // unchanged.
    TKalRec rec;
    entries_.Get(row, rec);
    // Written first: the row shows the new state only once it is stored.
    if (!ApplyReminderState(owner_->DataBase(), rec, newState, Clock::Now(), owner_->Settings().user_name)) {
        Dialogs::Message(QStringLiteral("Fehler"),
                         QStringLiteral("Der Zustand des Termins konnte nicht gespeichert werden.\n"
                                        "Der Termin bleibt, wie er war."),
                         DialogIcon::Error, Dialogs::OkButton(), mrOk);
        return;
    }
    currentRec_ = rec;
    // The order counts: RowChanged throws the cached texts away, and the new ones are read from
    // the entries, which must hold the new record by then.
    entries_.Put(row, rec);
    model_->RowChanged(row);
    owner_->NotifyListWindows(this, rec);
    owner_->RefreshCalendars();
}

void TReminderForm::BitBtnQuittierenClick() {
    SetReminderState('Q');
}

void TReminderForm::BitBtnLoeschenClick() {
    // Deleting is a change of state like the other two; the row stays in this window's list and
    // shows its new state.
    SetReminderState('L');
}

void TReminderForm::BitBtnAktivClick() {
    SetReminderState('A');
}

void TReminderForm::BitBtnCloseClick() {
    owner_->RefreshCalendars();
    accept();
}

// Returns true when the key is used up and must go no further.
bool TReminderForm::FormKeyPress(QChar key) {
    // A state key does what its button does, and beeps while the button is off.
    const auto press = [this](QPushButton* button) {
        if (button->isEnabled()) {
            button->click();
        } else {
            Beep(this);
        }
        // True even when the button is off, so the refused key does not travel on to the table.
        return true;
    };
    switch (key.unicode()) {
    case 0x1B: // Escape
    case u'S':
    case u's':
        // Ends with Rejected, whereas the button accepts and refreshes the calendars. Changes of
        // state have already refreshed them in SetReminderState.
        reject();
        return true;
    case u'A':
    case u'a':
        return press(bitBtnAktiv_);
    case u'Q':
    case u'q':
        return press(bitBtnQuittieren_);
    case u'L':
    case u'l':
        return press(bitBtnLoeschen_);
    case u'M':
    case u'm':
        BitBtnMehrClick();
        return true;
    // Enter and Tab are not printable and give false, so the default button and the change of
    // focus keep working.
    default:
        break;
    }
    // Every other character is swallowed too (no search-as-you-type in the table).
    return key.isPrint();
}

// Serves keys that reach the dialog itself; the event filter is installed only on its child
// widgets.
void TReminderForm::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (event->key() == Qt::Key_Escape) {
        FormKeyPress(QChar(0x1B));
        return;
    }
    if (!text.isEmpty() && FormKeyPress(text.at(0))) {
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TReminderForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            FormKeyPress(QChar(0x1B));
            return true;
        }
        // Arrow and page keys carry no text and pass on to the table. Combinations with Ctrl or
        // Alt pass too, or Alt+S could close the window like a plain S.
        if (!key->text().isEmpty() && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0 &&
            FormKeyPress(key->text().at(0))) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mirvalo
