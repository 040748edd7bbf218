/*
 * Shows the contacts found by a search in a table and lets the user edit, delete, add or pick one.
 * It works in two modes: as a browser made by CreateBrowser, which saves its place when closed,
 * and as a modal chooser run by ExecuteSelect, which returns a contact. contacts_ holds the rows
 * and model_ reads them through a pointer, so the list and the model must change in step; current_
 * follows the selected row and is what the chooser returns. Changes go to the database through
 * TKontEditForm or SetKontaktState and are copied into the row without a new search.
 */
#include "contacts/KontListForm.h"
#include "ui/Accessible.h"

#include "app/MainForm.h"
#include "contacts/ContactRules.h"
#include "contacts/ContactTable.h"
#include "contacts/KontEditForm.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/Placement.h"
#include "ui/RecordEdit.h"
#include "ui/WindowPlace.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace mirvalo {

namespace {

const char* const kSection = "KontaktListe";

// One width per table column, in the order of ContactRowTexts: six at 125, the e-mail at 150, and
// 25 each for "M" and "V", 950 pixels together. The constructor's loop runs to 9, so a new column
// needs a width here and a higher limit there.
const int kColumnWidths[] = {125, 125, 125, 125, 125, 125, 150, 25, 25};

} // namespace

TKontListForm::TKontListForm(QWidget* owner, TDataBase& db) : QDialog(owner), db_(db) {
    setObjectName(QStringLiteral("KontListForm"));
    setProperty("Tag", 5);
    setWindowTitle(QStringLiteral("Kontakteliste"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(760, 530);
    setMinimumSize(760, 425);
    setMaximumWidth(1050);

    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* filter = new QGroupBox(QStringLiteral("Filter setzen:"), this);
    auto* fl = new QGridLayout(filter);
    search_ = named(new QLineEdit(filter), "EditSuche");
    MakeRecordField(search_, 40);
    category_ = named(new QComboBox(filter), "ComboBoxKategorie");
    category_->setEditable(true);
    category_->setInsertPolicy(QComboBox::NoInsert);
    MakeRecordField(category_->lineEdit(), 40);
    category_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    category_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    auto* oder = named(new QLabel(QStringLiteral("oder:"), filter), "LabelOder");
    oder->setFont(LargerFont(oder->font(), 6));
    suchen_ = named(new QPushButton(QStringLiteral("&Suchen"), filter), "BitBtnSuchen");
    fl->addWidget(new QLabel(QStringLiteral("Suche nach Name, Vorname, Ort, Telefon, email, ..."), filter), 0, 0);
    fl->addWidget(search_, 1, 0);
    fl->addWidget(oder, 1, 1);
    fl->addWidget(new QLabel(QStringLiteral("Suche nach Kategorie"), filter), 0, 2);
    fl->addWidget(category_, 1, 2);
    fl->addWidget(suchen_, 1, 3);
    fl->addWidget(new QLabel(QStringLiteral("(wenn beides leer: alles listen!)"), filter), 2, 0, 1, 4);

    auto* result = new QGroupBox(QStringLiteral("Suchergebnis:"), this);
    auto* rl = new QVBoxLayout(result);
    list_ = named(new QTreeView(result), "ListView");
    model_ = new ContactTableModel(this);
    model_->Reset(&contacts_);
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    // With equal row heights the view need not measure each row, which matters for lists of
    // thousands of contacts.
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A style sheet that draws cell borders takes the item drawing over: it must
    // name the selected colours too, or the selected row is white on white.
    list_->setStyleSheet(
        QStringLiteral("QTreeView { background: white; } QTreeView::item { color: black; border-right: "
                       "1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; } "
                       "QTreeView::item:selected { background: palette(highlight); "
                       "color: palette(highlighted-text); }"));
    // The selected row could fade as soon as another window, such as the edit dialog, becomes
    // active; giving the inactive group the active colours keeps it readable.
    QPalette pal = list_->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    list_->setPalette(pal);
    for (int i = 0; i < 9; ++i) {
        list_->setColumnWidth(i, kColumnWidths[i]);
    }
    count_ = named(new QLabel(result), "LabelAnzahl");
    rl->addWidget(list_, 1);
    rl->addWidget(count_);
    link_ = named(new QPushButton(QStringLiteral("V"), result), "BitBtnVerknuepfung");
    link_->setToolTip(QStringLiteral("Verknüpfungen mit Termine suchen"));
    link_->setFocusPolicy(Qt::NoFocus);
    link_->setFixedSize(25, 18);
    // Top right of the group, 942 pixels from its left: seen only in a wide window.
    link_->move(942, 2);

    schliessen_ = named(new QPushButton(QStringLiteral("&Schließen"), this), "BitBtnSchliessen");
    editieren_ = named(new QPushButton(QStringLiteral("Kontakt &editieren"), this), "BitBtnEditieren");
    loeschen_ = named(new QPushButton(QStringLiteral("Kontakt &löschen"), this), "BitBtnLoeschen");
    neu_ = named(new QPushButton(QStringLiteral("&Neuer Kontakt"), this), "BitBtnNeu");
    uebernehmen_ = named(new QPushButton(QStringLiteral("Kontakt nach &Termin übernehmen"), this), "BitBtnUebernehmen");
    NameControl(search_, QStringLiteral("Suche nach Name, Vorname, Ort, Telefon, email"));
    NameControl(category_, QStringLiteral("Suche nach Kategorie"));
    NameControl(link_, QStringLiteral("Verknüpfungen mit Terminen suchen"));
    NameAfterWindow(list_, this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {schliessen_, editieren_, loeschen_, neu_}) {
        buttons->addWidget(b);
    }
    buttons->addStretch();
    buttons->addWidget(uebernehmen_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(result, 1);
    layout->addLayout(buttons);

    connect(suchen_, &QPushButton::clicked, this, &TKontListForm::BitBtnSuchenClick);
    connect(editieren_, &QPushButton::clicked, this, &TKontListForm::BitBtnEditierenClick);
    connect(loeschen_, &QPushButton::clicked, this, &TKontListForm::BitBtnLoeschenClick);
    connect(neu_, &QPushButton::clicked, this, &TKontListForm::BitBtnNeuClick);
    connect(link_, &QPushButton::clicked, this, &TKontListForm::BitBtnVerknuepfungClick);
    connect(uebernehmen_, &QPushButton::clicked, this, &TKontListForm::BitBtnUebernehmenClick);
    connect(schliessen_, &QPushButton::clicked, this, &TKontListForm::BitBtnSchliessenClick);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TKontListForm::ListViewSelectItem);
    connect(list_, &QTreeView::doubleClicked, this, [this] {
        SetDefault(editieren_);
        BitBtnEditierenClick();
    });
    // Search text and category exclude each other: typing in one empties the other. categoryTyped
    // returns at once while clearingCategory_ is set, so emptying the category cannot wipe the
    // search text just entered.
    connect(search_, &QLineEdit::textEdited, this, [this] {
        clearingCategory_ = true;
        category_->setCurrentIndex(-1);
        category_->setEditText(QString());
        clearingCategory_ = false;
        SetDefault(suchen_);
    });
    const auto categoryTyped = [this] {
        if (clearingCategory_) {
            return;
        }
        search_->clear(); // not a change of the search text: no textEdited
        SetDefault(suchen_);
    };
    connect(category_->lineEdit(), &QLineEdit::textEdited, this, categoryTyped);
    connect(category_, &QComboBox::activated, this, categoryTyped);
}

TKontListForm::~TKontListForm() = default;

// The window belongs to main and deletes itself when closed, so a caller must not use the pointer
// after that.
TKontListForm* TKontListForm::CreateBrowser(TMainForm* main) {
    auto* form = new TKontListForm(main, main->DataBase());
    form->main_ = main;
    form->setAttribute(Qt::WA_DeleteOnClose);
    return form;
}

void TKontListForm::SetDefault(QPushButton* button) {
    for (QPushButton* b : {suchen_, editieren_, loeschen_, neu_, uebernehmen_, schliessen_}) {
        b->setDefault(b == button);
    }
}

void TKontListForm::ReportFailure(const QString& text) {
    Dialogs::Message(QStringLiteral("Kontakteliste"), text, DialogIcon::Error, Dialogs::OkButton(), mrOk);
}

// Show events also come when a minimised window is restored; shownOnce_ keeps those from resetting
// the place and the focus.
void TKontListForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TKontListForm::FormShow() {
    if (!selectMode_) {
        // The shift comes before the settings are read because y() is the fallback for Top: a
        // window opened at 100 with no stored place gets 220.
        move(x(), y() + 120);
        const TIniFile ini(QString::fromStdString(SettingsFileName()));
        const QString s = QString::fromLatin1(kSection);
        const int top = ini.ReadInteger(s, QStringLiteral("Top"), y());
        const int left = ini.ReadInteger(s, QStringLiteral("Left"), x());
        const int w = ini.ReadInteger(s, QStringLiteral("Width"), width());
        const int h = ini.ReadInteger(s, QStringLiteral("Height"), height());
        RestorePlace(this, QPoint(left, top), QSize(w, h));
    }
    FillCategories();
    search_->setFocus();
}

// Rebuilds the drop-down list from the database and keeps what stands in the edit field. The text
// is saved first and set last because clearing and refilling the box overwrite the field.
void TKontListForm::FillCategories() {
    clearingCategory_ = true;
    const QString text = category_->currentText();
    category_->clear();
    for (const std::string& c : CategoryList(db_)) {
        category_->addItem(FromCp1252(c));
    }
    category_->setCurrentIndex(-1);
    category_->setEditText(text);
    clearingCategory_ = false;
}

void TKontListForm::SetRow(int row, const TKontakteRec& contact) {
    contacts_.Put(row, contact);
    model_->RowChanged(row);
}

QString TKontListForm::CellText(int row, int column) const {
    return model_->index(row, column).data().toString();
}

// Moves cursor and selection together; the changed selection calls ListViewSelectItem, which loads
// current_. A row out of range is ignored.
void TKontListForm::SelectRow(int row) {
    if (row < 0 || row >= contacts_.Count()) {
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(index);
}

int TKontListForm::SelectedRow() const {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Keeps current_ equal to the selected row. With nothing selected current_ stays as it was.
void TKontListForm::ListViewSelectItem() {
    const int row = SelectedRow();
    if (row >= 0 && row < contacts_.Count()) {
        contacts_.Get(row, current_);
    }
}

void TKontListForm::BitBtnSuchenClick() {
    // Detaches the model before the rows go, since the view could otherwise ask for rows contacts_
    // no longer has; the pointer is set again once the new rows are in.
    model_->Reset(nullptr);
    contacts_.Clear();
    TKontakteRec t;
    t.Name = ToCp1252(CleanRecordText(search_->text(), TextLines::Single));
    t.Kategorie = ToCp1252(CleanRecordText(category_->currentText(), TextLines::Single));
    if (t.Name.view().empty() && t.Kategorie.view().empty()) {
        // With both filters empty an asterisk asks for the whole list, as the note in the window
        // promises.
        t.Name = "*";
    }
    {
        BusyCursor busy;
        contacts_.AddAll(db_.SelectKontakte(t));
        model_->Reset(&contacts_);
    }
    count_->setText(QStringLiteral("Anzahl gefundene Kontakte: %1").arg(contacts_.Count()));
    if (contacts_.Count() == 0) {
        search_->setFocus();
        search_->selectAll();
        return;
    }
    SelectRow(0);
    list_->setFocus();
    SetDefault(editieren_);
}

// Edits a copy of the selected row; the copy comes back changed just when the dialog has stored it
// through UpdateKontakt.
void TKontListForm::BitBtnEditierenClick() {
    const int row = SelectedRow();
    if (row < 0 || row >= contacts_.Count()) {
        return;
    }
    TKontakteRec contact;
    contacts_.Get(row, contact);
    TKontEditForm edit(this, db_);
    edit.SetStore([this](TKontakteRec& c) { return db_.UpdateKontakt(c); });
    if (edit.Execute(contact) != mrOk) {
        return;
    }
    // Rows of the list carry no memo; the edit dialog reads it from the file again. current_ is
    // set by hand because the selection does not change and ListViewSelectItem therefore does not
    // run.
    contact.Memo.clear();
    SetRow(row, contact);
    current_ = contact;
    FillCategories();
}

// Marks the contact as deleted instead of removing it: State becomes 'L', and the row stays in the
// table and shows as deleted. The order is confirm, reread, write, then update the row, so a
// reported failure leaves the list untouched.
void TKontListForm::BitBtnLoeschenClick() {
    const int row = SelectedRow();
    if (row < 0 || row >= contacts_.Count()) {
        return;
    }
    if (Dialogs::Message(
            QStringLiteral("Sicherheitsabfrage"), QStringLiteral("Kontakt dauerhaft enrfernen?"), DialogIcon::Warning,
            {{QStringLiteral("Ja, löschen!"), mrOk}, {QStringLiteral("Nein, Abbruch"), mrCancel}}, mrCancel) != mrOk) {
        return;
    }
    TKontakteRec contact;
    contacts_.Get(row, contact);
    TKontakteRec stored;
    // The row may be stale: write only to the record that still holds this contact.
    if (!RereadContact(db_, contact, stored)) {
        ReportFailure(QStringLiteral("Der Kontakt konnte nicht gelesen werden. Er wurde nicht gelöscht."));
        return;
    }
    contact.State = 'L';
    if (!db_.SetKontaktState(contact)) {
        ReportFailure(QStringLiteral("Der Kontakt konnte nicht gelöscht werden."));
        return;
    }
    SetRow(row, contact);
    current_ = contact;
    schliessen_->setFocus();
}

void TKontListForm::BitBtnNeuClick() {
    TKontakteRec contact;
    TKontEditForm edit(this, db_);
    // SetStore expects a bool, so a normal return from AddKontakt is reported as success.
    edit.SetStore([this](TKontakteRec& c) {
        db_.AddKontakt(c);
        return true;
    });
    if (edit.Execute(contact) != mrOk) {
        return;
    }
    contact.Memo.clear();
    // Add comes before RowAppended, which tells the model of a row already there; selecting the
    // last row, Count() - 1, then loads current_.
    contacts_.Add(contact);
    model_->RowAppended();
    SelectRow(contacts_.Count() - 1);
    count_->setText(QStringLiteral("Anzahl gefundene Kontakte: %1").arg(contacts_.Count()));
    list_->setFocus();
    SetDefault(editieren_);
    FillCategories();
}

// Fetches the ids of linked contacts once and tests each row against them, which spares a query
// per contact. The flags go by row position, so they describe the list as it stands at the click.
void TKontListForm::BitBtnVerknuepfungClick() {
    BusyCursor busy;
    const IdBits linked = db_.LinkedContactIds();
    std::vector<char> flags(static_cast<std::size_t>(contacts_.Count()));
    for (int i = 0; i < contacts_.Count(); ++i) {
        flags[static_cast<std::size_t>(i)] = linked.Has(contacts_[i].KontId) ? 1 : 0;
    }
    model_->SetLinked(std::move(flags));
}

// Has an effect in the chooser alone. A contact just deleted in this window has State 'L' in
// current_ and is refused.
void TKontListForm::BitBtnUebernehmenClick() {
    // Only a stored, active contact can be linked to an appointment.
    if (selectMode_ && current_.KontId != 0 && current_.State == 'A') {
        done(mrOk);
    }
}

// The chooser ends its exec loop with mrCancel; the browser closes, which leads to closeEvent and
// the saving of its place.
void TKontListForm::BitBtnSchliessenClick() {
    if (selectMode_) {
        done(mrCancel);
    } else {
        close();
    }
}

// Escape takes the same way as the "&Schließen" button, so the browser saves its place then too.
void TKontListForm::reject() {
    BitBtnSchliessenClick();
}

void TKontListForm::closeEvent(QCloseEvent* event) {
    if (!selectMode_) {
        TIniFile ini(QString::fromStdString(SettingsFileName()));
        const QString s = QString::fromLatin1(kSection);
        const QPoint place = RememberedPlace(this);
        ini.WriteInteger(s, QStringLiteral("Top"), place.y());
        ini.WriteInteger(s, QStringLiteral("Left"), place.x());
        ini.WriteInteger(s, QStringLiteral("Width"), width());
        ini.WriteInteger(s, QStringLiteral("Height"), height());
        event->accept(); // a plain window here: QDialog's close would route back through reject()
        return;
    }
    // In the chooser QDialog's handler calls reject, which ends in done(mrCancel).
    QDialog::closeEvent(event);
}

// Must run before the window is shown: changing a window flag hides a visible window, and a new
// modality takes effect at the next show. The list starts with the given contact as its one row.
void TKontListForm::PrepareSelect(const TKontakteRec& contact) {
    selectMode_ = true;
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowModality(Qt::ApplicationModal);
    model_->Reset(nullptr);
    contacts_.Clear();
    contacts_.Add(contact);
    model_->Reset(&contacts_);
    current_ = contact;
}

// Runs the chooser. contact receives current_ after a cancel as well, so the caller must go by the
// returned value to know whether a contact was picked.
int TKontListForm::ExecuteSelect(TKontakteRec& contact) {
    PrepareSelect(contact);
    CentreOver(this, parentWidget());
    const int result = exec() == mrOk ? mrOk : mrCancel;
    contact = current_;
    return result;
}

} // namespace mirvalo
