/*
 * Builds the appointment list window and carries out what the user does to its rows. Rows live in
 * entries_ with a parallel flag in updated_; both must change together, and the model is told
 * through its Appended, Changed, BeforeRemove/AfterRemove or ResetAll calls. New, edit, mark for
 * deletion and copy write to the database first, then adjust this window's rows, then tell the
 * other list windows and refresh the calendars through the main window. A change made elsewhere
 * arrives in AppointmentChanged. Rows are addressed by position, but RecNo ties them to the stored
 * appointment, and a periodic appointment may fill several rows.
 */
#include "views/ListForm.h"
#include "ui/Accessible.h"

#include "dates/Helper.h"
#include "dates/Holidays.h"
#include "editing/TerminForm.h"
#include "exchange/ICalendarForm.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/DateFormat.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "views/ListFormModel.h"
#include "views/PrintForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <set>

namespace mirvalo {

namespace {

// One width per table column. They add up to 779 pixels, which leaves 56 of the fixed window width
// of 835 for margins, frame and scroll bar.
const int kColumnWidths[] = {175, 95, 284, 25, 25, 25, 25, 25, 100};

} // namespace

void ReportListFailure(const QString& text) {
    Dialogs::Message(QStringLiteral("Termine"), text, DialogIcon::Error, Dialogs::OkButton(), mrOk);
}

// ---- the window ----

TListForm* TListForm::Create(TMainForm* owner, TKalRecList& selection, int kind, double date,
                             const std::string& searchText) {
    // The filters and day numbers keep the defaults of ListParams here; CreateForCalendar is the
    // variant that sets them. The constructor shows the window itself, and closing it deletes it,
    // so the caller neither shows nor frees the result.
    ListParams p;
    p.Kind = kind;
    p.ListDate = date;
    p.SearchText = searchText;
    return new TListForm(owner, selection, p);
}

TListForm* TListForm::CreateForCalendar(TMainForm* owner, TKalRecList& selection, int kind, double date, bool fullWeeks,
                                        int firstDayNumber, int lastDayNumber, char stateFilter, char periodFilter) {
    ListParams p;
    p.Kind = kind;
    p.ListDate = date;
    p.FullWeeks = fullWeeks;
    p.FirstDayNumber = firstDayNumber;
    p.LastDayNumber = lastDayNumber;
    p.StateFilter = stateFilter;
    p.PeriodFilter = periodFilter;
    return new TListForm(owner, selection, p);
}

// The order matters: the rows must be in entries_ before updated_ is sized from their count, and
// both must be filled before the model receives them. The final show() leads to showEvent and
// FormShow, which use the model, the view and the buttons, so all of these have to exist by then.
TListForm::TListForm(TMainForm* owner, TKalRecList& selection, const ListParams& params)
    : QWidget(nullptr), main_(owner), params_(params) {
    setObjectName(QStringLiteral("ListForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", 4);
    setWindowTitle(QStringLiteral("Termine"));
    setFixedWidth(835);
    resize(835, 420);
    // A date of 0 or below means the list has no single day, so there is no holiday text to look
    // up.
    params_.HolidayText = params_.ListDate > 0 ? HolidayNames(params_.ListDate) : std::string();
    entries_.AddAll(selection);
    updated_.assign(static_cast<std::size_t>(entries_.Count()), 0);

    model_ = new ListTableModel(entries_, updated_, main_->ActivePassword(), params_.Kind, this);
    view_ = new TListView(this);
    view_->setObjectName(QStringLiteral("ListView"));
    view_->setModel(model_);
    view_->setShowGrid(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setHighlightSections(false);
    // Selected rows keep their active colours when the table loses the focus, so the user still
    // sees which rows a button or another window is about to act on.
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    view_->setPalette(pal);
    // The bound must equal the number of entries in kColumnWidths; a new column needs a change in
    // both, and in SelectRows, which selects columns 0 to 8.
    for (int i = 0; i < 9; ++i) {
        view_->setColumnWidth(i, kColumnWidths[i]);
    }
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("LabelAnzahl"));
    NameAfterWindow(view_, this);

    auto button = [this](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    new_ = button("Neuer Termin...", "BitBtnNew");
    edit_ = button("Editieren...", "BitBtnEdit");
    hide_ = button("Verstecken", "BitBtnHide");
    delete_ = button("Löschen", "BitBtnDelete");
    print_ = button("Drucken...", "BitBtnPrint");
    export_ = button("Export...", "BitBtnExport");
    close_ = button("S&chließen", "BitBtnClose");
    close_->setDefault(true);
    connect(export_, &QPushButton::clicked, this, &TListForm::BitBtnExportClick);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenuList"));
    QAction* kopieren = popup_->addAction(QStringLiteral("Kopieren..."));
    kopieren->setObjectName(QStringLiteral("Kopieren"));
    QAction* props = popup_->addAction(QStringLiteral("Eigenschaften"));
    props->setObjectName(QStringLiteral("PopUp"));
    connect(kopieren, &QAction::triggered, this, &TListForm::KopierenClick);
    connect(props, &QAction::triggered, this, &TListForm::PopUpClick);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {new_, edit_, hide_, delete_, print_, export_}) {
        buttons->addWidget(b);
    }
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addWidget(count_);
    layout->addLayout(buttons);

    connect(new_, &QPushButton::clicked, this, &TListForm::BitBtnNewClick);
    connect(edit_, &QPushButton::clicked, this, &TListForm::BitBtnEditClick);
    connect(hide_, &QPushButton::clicked, this, &TListForm::BitBtnHideClick);
    connect(delete_, &QPushButton::clicked, this, &TListForm::BitBtnDeleteClick);
    connect(print_, &QPushButton::clicked, this, &TListForm::BitBtnPrintClick);
    connect(close_, &QPushButton::clicked, this, &TListForm::BitBtnCloseClick);
    // This has to follow setModel, because the view gets a new selection model there; setting
    // another model later would leave this connection on the old one.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TListForm::ListViewSelectItem);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TListForm::ListViewColumnClick);
    // A double click obeys the state of the edit button, so it does nothing while a selected row
    // cannot be read with the active password.
    connect(view_, &QTableView::doubleClicked, this, [this] {
        if (edit_->isEnabled()) {
            BitBtnEditClick();
        }
    });
    main_->AddListWindow(this);
    show();
}

TListForm::~TListForm() {
    main_->RemoveListWindow(this);
}

// Qt sends a show event again when a hidden or minimised window comes back. The flag lets FormShow
// run the first time alone; otherwise each return would move the window and reset its selection to
// row 0.
void TListForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TListForm::FormShow() {
    // 120 pixels below the window system's place, and off the windows already open.
    main_->MoveCascaded(this, QPoint(x(), y() + 120));
    setWindowTitle(ListCaption(params_));
    // The same two kinds are tested again at the start of BitBtnNewClick, which is public and can
    // be called without the button.
    new_->setEnabled(params_.Kind == kListDay || params_.Kind == kListRange);
    {
        BusyCursor busy;
        model_->ResetAll();
    }
    UpdateCount();
    if (entries_.Count() > 0) {
        SelectRows({0});
    }
}

// WA_DeleteOnClose deletes the window later, from the event loop. Leaving the main window's list
// here keeps notifications from reaching a closed window in between. The destructor makes the same
// call for a window deleted without being closed, so after a normal close the call comes twice.
void TListForm::closeEvent(QCloseEvent* event) {
    main_->RemoveListWindow(this);
    QWidget::closeEvent(event);
}

void TListForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        BitBtnCloseClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString TListForm::CellText(int row, int column) const {
    return model_->index(row, column).data().toString();
}

// Replaces the whole selection; an empty list just clears it. The first entry of rows becomes the
// current cell with NoUpdate, which leaves the selection just made untouched.
void TListForm::SelectRows(const std::vector<int>& rows) {
    QItemSelection selection;
    for (int r : rows) {
        selection.select(model_->index(r, 0), model_->index(r, 8));
    }
    view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty()) {
        view_->selectionModel()->setCurrentIndex(model_->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
        view_->scrollTo(model_->index(rows.front(), 0));
    }
}

// Qt promises no order for the selected rows. Sorting lets callers take front() as the topmost row
// and walk backwards when they delete.
std::vector<int> TListForm::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows()) {
        rows.push_back(i.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TListForm::UpdateCount() {
    count_->setText(QStringLiteral("Anzahl: %1").arg(entries_.Count()));
}

// Both containers grow before the model is told, so that a repaint finds a flag for the new row.
void TListForm::AddRow(const TKalRec& rec) {
    entries_.Add(rec);
    updated_.push_back(0);
    model_->Appended(1);
}

// Puts rec into the row but keeps what belongs to the row alone. If a record with Month 0 and Year
// 0 changes while this row shows March 2024, the row goes on showing month 3 of 2024. A record
// with a fixed month or year brings its own values. The memo text is dropped, and the row is
// flagged as updated.
void TListForm::UpdateRow(int index, const TKalRec& rec) {
    // A periodic appointment keeps the occurrence this row shows.
    const TKalRec& old = entries_[index];
    TKalRec r = rec;
    if (r.Month == 0 && old.ShowMonth != 0) {
        r.ShowMonth = old.ShowMonth;
    }
    if (r.Year == 0 && old.ShowYear != 0) {
        r.ShowYear = old.ShowYear;
    }
    r.DaysAway = old.DaysAway;
    r.Memo.clear();
    // Put replaces the record that old refers to, so everything needed from old must be read
    // before this.
    entries_.Put(index, r);
    updated_[static_cast<std::size_t>(index)] = 1;
    model_->Changed(index);
}

// The model must hear of the removal while the row still exists, and again once both containers
// have lost it. Rows below move up by one, so callers that remove several work from the bottom.
void TListForm::DeleteRow(int index) {
    model_->BeforeRemove(index);
    entries_.Delete(index);
    updated_.erase(updated_.begin() + index);
    model_->AfterRemove();
}

void TListForm::ApplyChange(int index, const TKalRec& rec) {
    // Every row of the appointment: a periodic one may stand in several rows, and
    // one that is periodic no more keeps only the row it was changed in.
    const bool keep = MatchesList(params_, rec);
    const bool single = !Periodic(rec);
    // Counting down keeps index valid: rows removed before it is reached lie below it in the
    // table. Say rows 2, 5 and 7 show one appointment and row 5 was edited so that it is no longer
    // periodic: 7 is deleted, 5 updated, 2 deleted. If the record no longer matches the list, all
    // three go.
    for (int j = entries_.Count() - 1; j >= 0; --j) {
        if (j != index && entries_[j].RecNo != rec.RecNo) {
            continue;
        }
        if (keep && (!single || j == index)) {
            UpdateRow(j, rec);
        } else {
            DeleteRow(j);
        }
    }
    UpdateCount();
}

// Passing this as the sender makes AppointmentChanged return at once in this window, whose rows
// are already up to date.
void TListForm::Notify(const TKalRec& rec) {
    main_->NotifyListWindows(this, rec);
    main_->RefreshCalendars();
}

void TListForm::AppointmentChanged(QObject* sender, const TKalRec& rec) {
    if (sender == this) {
        return;
    }
    // A record that is periodic no more has one occurrence: its first row stays.
    int first = -1;
    for (int i = 0; i < entries_.Count() && first < 0; ++i) {
        if (entries_[i].RecNo == rec.RecNo) {
            first = i;
        }
    }
    const bool found = first >= 0;
    const bool single = !Periodic(rec);
    for (int i = entries_.Count() - 1; i >= 0; --i) {
        if (entries_[i].RecNo != rec.RecNo) {
            continue;
        }
        if (MatchesList(params_, rec) && (!single || i == first)) {
            UpdateRow(i, rec);
        } else {
            DeleteRow(i);
            UpdateCount();
        }
    }
    // An appointment not yet shown is added to a day list alone; other kinds update or drop rows
    // they already have. The new row takes month and year from the list's date, so in a list for
    // 15 May 2024 a periodic record is shown for month 5 of 2024.
    if (!found && params_.Kind == kListDay && MatchesList(params_, rec)) {
        TKalRec r = rec;
        int d = 0, m = 0, y = 0;
        ListDateParts(params_.ListDate, d, m, y);
        r.ShowMonth = static_cast<std::uint16_t>(m);
        r.ShowYear = static_cast<std::uint16_t>(y);
        r.Memo.clear();
        AddRow(r);
        UpdateCount();
    }
}

void TListForm::BitBtnNewClick() {
    if (params_.Kind != kListDay && params_.Kind != kListRange) {
        return;
    }
    currentRec_ = TKalRec{};
    // A day list offers its own day as the preset; a range has no single day and passes 0.
    TTerminForm dialog(this, params_.Kind == kListDay ? params_.ListDate : 0);
    dialog.SetStore([this](TKalRec& r) {
        main_->DataBase().AddTermin(r);
        return true;
    });
    if (dialog.Execute(currentRec_) == mrOk) {
        currentRec_.Memo.clear();
        // The user may have chosen a date outside this list. Then no row is added here, but the
        // other windows are still told, since the appointment was stored.
        if (MatchesList(params_, currentRec_)) {
            TKalRec r = currentRec_;
            if (params_.Kind == kListDay) {
                int d = 0, m = 0, y = 0;
                ListDateParts(params_.ListDate, d, m, y);
                r.ShowMonth = static_cast<std::uint16_t>(m);
                r.ShowYear = static_cast<std::uint16_t>(y);
            }
            AddRow(r);
            UpdateCount();
        }
        Notify(currentRec_);
    }
    currentRec_.Memo.clear();
}

void TListForm::BitBtnEditClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    const int i = rows.front();
    currentRec_ = entries_[i];
    if (!Readable(currentRec_, main_->ActivePassword())) {
        return; // never edited: the dialog could only re-encipher what it cannot read
    }
    // The preset is the list's date if it has one, otherwise the occurrence the row shows. Month
    // and day are checked before a date is built: day 31 shown for month 4 fails against the 30
    // days of April, and the preset stays 0.
    double preset = 0;
    if (params_.Kind == kListDay || params_.ListDate > 0) {
        preset = params_.ListDate;
    } else if (currentRec_.ShowYear > 0 && currentRec_.ShowMonth >= 1 && currentRec_.ShowMonth <= 12 &&
               currentRec_.Day >= 1 && currentRec_.Day <= DaysInMonth(currentRec_.ShowMonth, currentRec_.ShowYear)) {
        preset = DateValueFromParts(currentRec_.Day, currentRec_.ShowMonth, currentRec_.ShowYear);
    }
    TTerminForm dialog(this, preset);
    dialog.SetStore([this](TKalRec& r) { return main_->DataBase().UpdateTermin(r); });
    if (dialog.Execute(currentRec_) == mrOk) {
        currentRec_.Memo.clear();
        ApplyChange(i, currentRec_);
        Notify(currentRec_);
    }
    currentRec_.Memo.clear();
}

// Takes rows out of this window without touching the database or telling other windows. Going from
// the bottom keeps the remaining positions right: with rows 1 and 3 selected, removing 1 first
// would move the other to 2.
void TListForm::BitBtnHideClick() {
    const std::vector<int> rows = SelectedRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        DeleteRow(*it);
    }
    if (!rows.empty()) {
        UpdateCount();
    }
}

void TListForm::BitBtnDeleteClick() {
    // The appointments are fixed before anything changes: rows move as they go.
    std::vector<std::int32_t> recNos;
    std::set<std::int32_t> seen;
    const std::vector<int> rows = SelectedRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const TKalRec& e = entries_[*it];
        // An appointment selected in several rows is taken once, and one the active password does
        // not open is passed over.
        if (Readable(e, main_->ActivePassword()) && seen.insert(e.RecNo).second) {
            recNos.push_back(e.RecNo);
        }
    }
    TDataBase& db = main_->DataBase();
    const std::string now = FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), Clock::Now()).toStdString();
    int changed = 0;
    int failed = 0;
    for (const std::int32_t recNo : recNos) {
        // The row is looked up afresh for each appointment, because ApplyChange may have removed
        // rows in the round before. If none is left, there is nothing to mark.
        int index = -1;
        for (int j = entries_.Count() - 1; j >= 0 && index < 0; --j) {
            if (entries_[j].RecNo == recNo) {
                index = j;
            }
        }
        if (index < 0) {
            continue;
        }
        // This is a copy, not a reference, because ApplyChange below replaces or removes the row
        // while its values are still in use.
        const TKalRec shown = entries_[index];
        TKalRec stored;
        stored.RecNo = recNo;
        // The record is read again, as the row may be out of date. A different KalId means the
        // record number now holds another appointment, which must not be marked; it counts as
        // failed.
        if (!db.ReadTermin(stored) || stored.KalId != shown.KalId) {
            ++failed;
            continue;
        }
        stored.Memo.clear();
        // The appointment stays in the database; it gets state L together with the time and the
        // user who marked it.
        stored.State = 'L';
        stored.AckDate = now;
        stored.Modifier = main_->Settings().user_name;
        if (!db.SetTerminState(stored)) {
            ++failed;
            continue;
        }
        stored.ShowMonth = shown.ShowMonth;
        stored.ShowYear = shown.ShowYear;
        currentRec_ = stored;
        ApplyChange(index, stored);
        main_->NotifyListWindows(this, stored);
        ++changed;
    }
    // The calendars are refreshed once for the whole batch, while the list windows were told of
    // each appointment in the loop.
    if (changed > 0) {
        UpdateCount();
        main_->RefreshCalendars();
    }
    if (failed > 0) {
        ReportListFailure(
            QStringLiteral("%1 Termin(e) konnten nicht als zu löschen markiert werden: sie wurden inzwischen "
                           "geändert oder sind nicht mehr lesbar.")
                .arg(failed));
    }
}

void TListForm::BitBtnExportClick() {
    ExportICalendarList(entries_, main_->DataBase(), main_->ActivePassword());
}

void TListForm::BitBtnPrintClick() {
    PrintList(this);
}

// The return after the click is needed: the click can change the selection and with it the default
// button, and the loop would then go on to press Close as well.
void TListForm::PressDefaultButton() {
    for (QPushButton* b : {edit_, close_}) {
        if (b->isDefault() && b->isEnabled()) {
            b->click();
            return;
        }
    }
}

// The enabled state alone is not enough, because ListViewSelectItem leaves the button enabled when
// nothing is selected.
void TListForm::DeleteKey() {
    if (delete_->isEnabled() && !SelectedRows().empty()) {
        delete_->click();
    }
}

void TListForm::BitBtnCloseClick() {
    close();
}

// One unreadable row among those selected disables both edit and delete and makes Close the
// default. With no row selected both stay enabled and currentRec_ keeps its last value; otherwise
// it takes the lowest selected row.
void TListForm::ListViewSelectItem() {
    const std::vector<int> rows = SelectedRows();
    bool readable = true;
    if (!rows.empty()) {
        currentRec_ = entries_[rows.back()];
        for (int r : rows) {
            readable = readable && Readable(entries_[r], main_->ActivePassword());
        }
    }
    // Some selected row the active password does not open: nothing to edit or mark.
    edit_->setEnabled(readable);
    delete_->setEnabled(readable);
    edit_->setDefault(readable);
    close_->setDefault(!readable);
}

void TListForm::ListViewColumnClick(int column) {
    BusyCursor busy;
    switch (column) {
    case 0:
    case 1:
        entries_.SortByDate();
        break;
    case 2:
        entries_.SortByText(main_->ActivePassword());
        break;
    case 3:
        entries_.SortByState();
        break;
    case 4:
        entries_.SortByPeriod();
        break;
    case 5:
        entries_.SortByMemo();
        break;
    case 6:
        entries_.SortByContact();
        break;
    case 7:
        entries_.SortBySecret();
        break;
    default:
        entries_.SortByOwner();
        break;
    }
    // The flags and the selection go by position, so after sorting they would point at other
    // appointments. Both are cleared before the model is reset.
    updated_.assign(static_cast<std::size_t>(entries_.Count()), 0);
    view_->selectionModel()->clearSelection();
    model_->ResetAll();
}

void TListForm::KopierenClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) {
        return;
    }
    QString answer = QStringLiteral("1");
    if (!Dialogs::InputQuery(QStringLiteral("Kopieren"), QStringLiteral("Wie oft?"), answer)) {
        return;
    }
    bool ok = false;
    const int n = answer.trimmed().toInt(&ok);
    // Text such as "12a" fails the conversion, and 0 or 1000 falls outside the range; both end
    // with the message and no copies made.
    if (!ok || n < 1 || n > 999) {
        Dialogs::Message(QStringLiteral("Kopieren"), QStringLiteral("Bitte eine Anzahl von 1 bis 999 angeben."),
                         DialogIcon::Information, Dialogs::OkButton(), mrOk);
        return;
    }
    TDataBase& db = main_->DataBase();
    const TKalRec shown = entries_[rows.front()];
    TKalRec stored;
    stored.RecNo = shown.RecNo;
    // The copies are made from the stored record, not from the row, whose memo may have been
    // cleared. A record that is gone or now has another KalId is not copied.
    if (!db.ReadTermin(stored) || stored.KalId != shown.KalId) {
        ReportListFailure(QStringLiteral("Der Termin wurde inzwischen geändert und wird nicht kopiert."));
        return;
    }
    const std::string memo = stored.Memo;
    // The copies belong to the current user and start without modifier or acknowledgement date.
    // Month and year come from the row, so they show the same occurrence.
    stored.Owner = main_->Settings().user_name;
    stored.Modifier = "";
    stored.AckDate = "";
    stored.ShowMonth = shown.ShowMonth;
    stored.ShowYear = shown.ShowYear;
    // Each round starts from stored again, so nothing done to the previous copy carries over, such
    // as clearing its memo before it became a row.
    for (int k = 0; k < n; ++k) {
        currentRec_ = stored;
        currentRec_.Memo = memo;
        db.AddTermin(currentRec_);
        currentRec_.Memo.clear();
        AddRow(currentRec_);
        main_->NotifyListWindows(this, currentRec_);
    }
    UpdateCount();
    main_->RefreshCalendars();
}

void TListForm::PopUpClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    currentRec_ = entries_[rows.front()];
    Dialogs::MessagePos(QApplication::applicationDisplayName(), PropertiesText(currentRec_), DialogIcon::Information,
                        QCursor::pos().x(), QCursor::pos().y());
}

} // namespace mirvalo
