/*
 * Reads an iCalendar file into a table of texts, turns the selected rows into database records,
 * and writes a list of entries out as an iCalendar file. The table is the one store between
 * reading and importing: AddRow spreads an event over nine cells and Row puts it together again,
 * so sorting and importing work from the cell texts. Reading fills the table and enables the
 * buttons; importing builds records from the selected rows, asks about those already present,
 * stores the rest in one call and then removes the rows. The export does not need the window and
 * shares the ini section with it.
 */
#include "exchange/ICalendarForm.h"
#include "ui/Accessible.h"

#include "app/MainForm.h"
#include "exchange/ICalDuplicates.h"
#include "exchange/ICalImport.h"
#include "exchange/ICalWriter.h"
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "store/DataBase.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/MaskEdit.h"

#include <QCheckBox>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace mirvalo {

namespace {

// Shared by both directions: LastPath, stored when an import file is chosen, is also offered to
// the export as its start folder, and LastUID of the export lives here too.
constexpr const char* kSection = "ICS-ImExport";
// The file is read into memory in one piece, hence a limit. A file of exactly 512 MiB is still
// read.
constexpr qint64 kMaxFileSize = 512LL * 1024 * 1024;
constexpr int kLossyRole = Qt::UserRole + 1;
const QString kLossyHint = QStringLiteral("Zeichen, die nicht gespeichert werden können, fallen beim Übernehmen weg.");

// Day + 31 * month + 404 * year of a "dd.mm.yyyy" column text.
int RowKey(const QString& date) {
    // The factors keep the order of dates: a month step of 31 is enough for 31 days, and day and
    // month together reach at most 31 + 372 = 403, less than one year step. So 31.12.2023 gives
    // 403 + 817292 = 817695 and 01.01.2024 gives 32 + 817696 = 817728.
    return LenientNumber(date.mid(0, 2)) + 31 * LenientNumber(date.mid(3, 2)) + 404 * LenientNumber(date.mid(6, 4));
}

QString Caption() {
    return QStringLiteral("iCalendar-Import");
}

void Report(const QString& text, DialogIcon icon) {
    Dialogs::Message(Caption(), text, icon, Dialogs::OkButton(), mrOk);
}

// What the reader skipped or changed, for the user; empty when nothing.
QString ReadSummary(const ICalReadResult& r, int lossyRows) {
    // A counter at zero adds no line, so a file read without incident gives an empty text, and
    // ReadIcsFile shows no message for it.
    QStringList lines;
    if (r.WithoutStart > 0) {
        lines << QStringLiteral("%1 Termin(e) ohne gültiges Startdatum übersprungen.").arg(r.WithoutStart);
    }
    if (r.BrokenLines > 0) {
        lines << QStringLiteral("%1 fehlerhafte Zeile(n) übersprungen.").arg(r.BrokenLines);
    }
    if (r.ExpandedSeries > 0) {
        lines << QStringLiteral("%1 Serie(n) in einzelne Termine aufgelöst.").arg(r.ExpandedSeries);
    }
    if (r.CutSeries > 0) {
        lines << QStringLiteral("%1 Serie(n) nach %2 Terminen gekürzt.").arg(r.CutSeries).arg(kMaxOccurrences);
    }
    if (r.IgnoredRules > 0) {
        lines << QStringLiteral("%1 unlesbare Wiederholungsregel(n) nicht beachtet.").arg(r.IgnoredRules);
    }
    if (r.CancelledEvents > 0) {
        lines << QStringLiteral("%1 abgesagte(r) Termin(e) nicht angeboten.").arg(r.CancelledEvents);
    }
    if (r.UnknownZones > 0) {
        lines
            << QStringLiteral("%1 Termin(e) mit unbekannter Zeitzone: Uhrzeiten wie in der Datei.").arg(r.UnknownZones);
    }
    if (lossyRows > 0) {
        lines << QStringLiteral("%1 Termin(e) mit Zeichen, die nicht gespeichert werden können; sie fallen beim "
                                "Übernehmen weg (markierte Zeilen).")
                     .arg(lossyRows);
    }
    return lines.join(QChar(u'\n'));
}

// Asks what to do with selected events the database holds already: mrIgnore
// skips them, mrAll imports them anyway, mrCancel imports nothing.
int AskAboutPresent(int already, int selected) {
    // German needs three wordings: one event selected and present, one present among several ("1
    // der 5 ... ist"), and several present ("3 der 5 ... sind"). The caller asks only when already
    // is at least 1.
    const QString text =
        already == 1 && selected == 1
            ? QStringLiteral("Der ausgewählte Termin ist bereits vorhanden (gleiches Datum, gleiche Uhrzeit, "
                             "gleicher Text).")
        : already == 1
            ? QStringLiteral("1 der %1 ausgewählten Termine ist bereits vorhanden (gleiches Datum, gleiche "
                             "Uhrzeit, gleicher Text).")
                  .arg(selected)
            : QStringLiteral("%1 der %2 ausgewählten Termine sind bereits vorhanden (gleiches Datum, gleiche "
                             "Uhrzeit, gleicher Text).")
                  .arg(already)
                  .arg(selected);
    const QString question = already == 1 ? QStringLiteral("\n\nSoll er trotzdem übernommen werden?")
                                          : QStringLiteral("\n\nSollen sie trotzdem übernommen werden?");
    return Dialogs::Message(Caption(), text + question, DialogIcon::Question,
                            {{QStringLiteral("Vorhandene überspringen"), mrIgnore},
                             {QStringLiteral("Trotzdem übernehmen"), mrAll},
                             {QStringLiteral("Abbrechen"), mrCancel}},
                            mrIgnore);
}

} // namespace

// The form is a child of main and is deleted when it closes, so a pointer kept by the caller must
// not be used after that.
TiCalendarForm* TiCalendarForm::Create(TMainForm* main) {
    auto* form = new TiCalendarForm(main);
    form->setAttribute(Qt::WA_DeleteOnClose);
    return form;
}

TiCalendarForm::TiCalendarForm(TMainForm* main) : QWidget(main, Qt::Window), main_(main) {
    setObjectName(QStringLiteral("iCalendarForm"));
    setWindowTitle(Caption());
    setProperty("Tag", 99);
    resize(880, 520);
    // Gives back the widget with its own type, so that creating, naming and assigning to the typed
    // member fit in one expression.
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    auto* layout = new QVBoxLayout(this);
    auto* options = new QGridLayout;
    vor_ = named(new TMaskEdit(QStringLiteral("9999;1;_")), "MaskEditVor");
    nach_ = named(new TMaskEdit(QStringLiteral("9999;1;_")), "MaskEditNach");
    options->addWidget(new QLabel(QStringLiteral("Erinnern vorher:")), 0, 0);
    options->addWidget(vor_, 0, 1);
    options->addWidget(new QLabel(QStringLiteral("(Tage)")), 0, 2);
    options->addWidget(new QLabel(QStringLiteral("Erinnern nachher:")), 1, 0);
    options->addWidget(nach_, 1, 1);
    options->addWidget(new QLabel(QStringLiteral("(Tage)")), 1, 2);
    options->addWidget(new QLabel(QStringLiteral("Optionen:")), 0, 3);
    ort_ = named(new QCheckBox(QStringLiteral("Ort übernehmen")), "CheckBoxOrt");
    bemerkungen_ = named(new QCheckBox(QStringLiteral("Bemerkungen übermehmen")), "CheckBoxBemerkungen");
    // Both on at start: what the event says about place and content is worth keeping.
    ort_->setChecked(true);
    bemerkungen_->setChecked(true);
    options->addWidget(ort_, 0, 4);
    options->addWidget(bemerkungen_, 1, 4);
    options->addWidget(new QLabel(QStringLiteral("Status setzen:")), 0, 5);
    radioA_ = named(new QRadioButton(QStringLiteral("(A)ktiv")), "RadioButtonA");
    radioQ_ = named(new QRadioButton(QStringLiteral("(Q)uittiert")), "RadioButtonQ");
    radioAutom_ = named(new QRadioButton(QStringLiteral("automatisch")), "RadioButtonAutom");
    radioAutom_->setChecked(true);
    radioAutom_->setToolTip(QStringLiteral("Periodische, zukünftige und \nmax. 30 Tage alte Termine: A\nAnsonsten: Q"));
    options->addWidget(radioA_, 0, 6);
    options->addWidget(radioQ_, 1, 6);
    options->addWidget(radioAutom_, 2, 6);
    layout->addLayout(options);

    auto* fileRow = new QHBoxLayout;
    import_ = named(new QPushButton(QStringLiteral("Einlesen")), "BitBtnImport");
    file_ = named(new QLineEdit, "EditFile");
    file_->setReadOnly(true);
    fileRow->addWidget(import_);
    fileRow->addWidget(file_, 1);
    layout->addLayout(fileRow);

    // The column numbers are a contract: AddRow fills them, Row reads them back, and
    // ListViewImportColumnClick sorts by 2 and 6. A new or moved column has to be changed in all
    // of these and in the widths.
    table_ = named(new QTableWidget(0, 9), "ListViewImport");
    table_->setHorizontalHeaderLabels({QStringLiteral("dummy"), QStringLiteral("*Alarm"), QStringLiteral("*#Datum von"),
                                       QStringLiteral("*Zeit von"), QStringLiteral("*Datum bis"),
                                       QStringLiteral("*Zeit bis"), QStringLiteral("*#Text"), QStringLiteral("Ort"),
                                       QStringLiteral("Bemerkungen")});
    const int widths[] = {0, 57, 96, 73, 84, 68, 150, 100, 115};
    for (int c = 0; c < 9; ++c) {
        table_->setColumnWidth(c, widths[c]);
    }
    // Hidden, but in use: it carries the note of a row from a series, so that Row can return it
    // and the note outlives a sort.
    table_->setColumnHidden(0, true);
    table_->setShowGrid(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Row takes the cell texts as the data to import, so anything typed into a cell would end up
    // in the records.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows are read, not edited: Tab leaves the table for the buttons below
    // instead of walking its cells.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->setVisible(false);
    layout->addWidget(table_, 1);
    auto* legend = new QLabel(QStringLiteral("* Felder werden immer übernommen   |   # Sortierung möglich"));
    count_ = named(new QLabel(QStringLiteral("Anzahl Termine: 0")), "LabelCount");
    layout->addWidget(legend);
    layout->addWidget(count_);

    auto* buttons = new QHBoxLayout;
    delete_ = named(new QPushButton(QStringLiteral("selektierte Termine löschen")), "BitBtnDelete");
    selAll_ = named(new QPushButton(QStringLiteral("alle selektieren")), "BitBtnSelAll");
    ok_ = named(new QPushButton(QStringLiteral("selektierte Termine übernehmen")), "BitBtnOK");
    abbruch_ = named(new QPushButton(QStringLiteral("Abbrechen")), "BitBtnAbbruch");
    abbruch_->setDefault(true);
    for (QPushButton* b : {delete_, selAll_, ok_, abbruch_}) {
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // The labels in the grid are not set as buddies of their fields, so the fields get their names
    // here.
    NameControl(vor_, QStringLiteral("Erinnern, Tage vorher"));
    NameControl(nach_, QStringLiteral("Erinnern, Tage nachher"));
    NameControl(file_, QStringLiteral("iCalendar-Datei"));
    NameAfterWindow(table_, this);

    connect(import_, &QPushButton::clicked, this, &TiCalendarForm::BitBtnImportClick);
    connect(delete_, &QPushButton::clicked, this, &TiCalendarForm::BitBtnDeleteClick);
    connect(selAll_, &QPushButton::clicked, this, &TiCalendarForm::BitBtnSelAllClick);
    connect(ok_, &QPushButton::clicked, this, &TiCalendarForm::BitBtnOKClick);
    connect(abbruch_, &QPushButton::clicked, this, &TiCalendarForm::BitBtnAbbruchClick);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TiCalendarForm::ListViewImportColumnClick);
}

// A window can be shown more than once in its life. FormShow must run for the first time only,
// else it would overwrite the reminder days the user typed and disable the buttons of a filled
// table.
void TiCalendarForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TiCalendarForm::FormShow() {
    main_->MoveCascaded(this, QPoint(x(), y() + 120));
    // Padded with blanks on the left to the four places of the mask: 7 becomes three blanks and a
    // 7.
    vor_->SetText(QStringLiteral("%1").arg(main_->Settings().remind_vor, 4).toStdString());
    nach_->SetText(QStringLiteral("%1").arg(main_->Settings().remind_nach, 4).toStdString());
    // The table is still empty, so these buttons have nothing to work on; UpdateCount enables them
    // once there are rows.
    delete_->setEnabled(false);
    ok_->setEnabled(false);
    selAll_->setEnabled(false);
    abbruch_->setFocus();
}

// A plain QWidget does not close on Escape as a QDialog does, so the key is handled here and not
// passed on.
void TiCalendarForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        BitBtnAbbruchClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TiCalendarForm::BitBtnImportClick() {
    TIniFile ini(QString::fromStdString(SettingsFileName()));
    const QString section = QString::fromLatin1(kSection);
    // The downloads folder is the start until an import has stored another one.
    const QString lastPath =
        ini.ReadString(section, QStringLiteral("LastPath"), QString::fromStdString(DownloadsFolder()));
    QString fileName;
    if (!Dialogs::OpenFileName(QStringLiteral("Import-Datei wählen..."), lastPath,
                               QStringLiteral("iCalendar-Datei (*.ics);;alle Dateien (*)"), fileName)) {
        // Without a choice only the shown name goes; rows from an earlier file stay in the table.
        file_->clear();
        return;
    }
    file_->setText(fileName);
    // Stored before the file is read, so the folder is remembered even when reading fails.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (TIniFile::Writable(section, QStringLiteral("LastPath"), folder)) { // else the folder is not remembered
        ini.WriteString(section, QStringLiteral("LastPath"), folder);
    }
    ReadIcsFile(fileName);
}

// Replaces the rows by the events of the file. The old rows go first, so a file that cannot be
// read leaves an empty table and an error message, and a cancelled read leaves an empty table
// without a message.
void TiCalendarForm::ReadIcsFile(const QString& fileName) {
    table_->setRowCount(0);
    // 0 stands for unsorted. Without the reset, a click on the column sorted last would be ignored
    // although the new rows are in the reader's order.
    sortColumn_ = 0;
    ICalReadResult result;
    int lossyRows = 0;
    bool failed = false;
    {
        // The block ends before the messages further down, so the busy cursor is gone and the file
        // closed when a message opens.
        BusyCursor busy;
        QFile file(fileName);
        const QFileInfo info(fileName);
        // isFile is false for folders and missing paths. The tests run from left to right, so a
        // file that is too large is not opened at all.
        if (!info.isFile() || info.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly)) {
            failed = true;
        } else {
            const QByteArray bytes = file.readAll();
            // readAll returns what it got up to an error, so only error() tells a broken read from
            // a short file.
            failed = file.error() != QFileDevice::NoError;
            QProgressDialog progress(QStringLiteral("Datei wird gelesen..."), QStringLiteral("Abbrechen"), 0, 1000,
                                     this);
            progress.setWindowTitle(Caption());
            // In milliseconds: the dialog does not appear for a read expected to take less than a
            // second.
            progress.setMinimumDuration(1000);
            // Events are handled while the read goes on. Once shown, the dialog blocks this window
            // and its parents, so that no click starts a second read or changes the table
            // meanwhile.
            progress.setWindowModality(Qt::WindowModal);
            ICalReadOptions options;
            // Called by the reader during its work with a value passed on unscaled, so it has to
            // fit the dialog's range of 0 to 1000. The result says whether to go on: false once
            // the user has cancelled. The lambda refers to progress, which lives until after the
            // read.
            options.Progress = [&progress](int done) {
                progress.setValue(done);
                ProcessMessages();
                return !progress.wasCanceled();
            };
            if (!failed) {
                result =
                    ReadICalendar(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), options);
            }
        }
        if (!result.Cancelled) {
            // Spares a repaint for each inserted row. Updates have to be enabled again afterwards,
            // or the table would no longer show changes.
            table_->setUpdatesEnabled(false);
            table_->setRowCount(0);
            for (const ICalEvent& e : result.Events) {
                lossyRows += AddRow(e) ? 1 : 0;
            }
            table_->setUpdatesEnabled(true);
        }
    }
    // Needed after a failure or a cancel too: with no rows it disables the buttons that an earlier
    // file had enabled.
    UpdateCount();
    if (table_->rowCount() > 0) {
        table_->setFocus();
        table_->selectRow(0);
    }
    if (failed) {
        Report(QStringLiteral("Fehlerhafter Import!"), DialogIcon::Error);
    } else if (const QString summary = ReadSummary(result, lossyRows); !summary.isEmpty() && !result.Cancelled) {
        Report(summary, DialogIcon::Information);
    }
}

// Appends the event as nine cells in the order Row expects. Sorting adds its rows through here as
// well, so italics, colour and tooltips are made anew from the texts and need not be carried
// along.
bool TiCalendarForm::AddRow(const ICalEvent& e) {
    const bool lossy = LosesCharacters(e);
    const int row = table_->rowCount();
    table_->insertRow(row);
    const QString texts[9] = {e.Note,    e.Alarm,   e.StartDate, e.StartTime,  e.EndDate,
                              e.EndTime, e.Summary, e.Location,  e.Description};
    for (int c = 0; c < 9; ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        if (!e.Note.isEmpty()) {
            // Rows that come from a series carry its note where the user sees it.
            item->setToolTip(e.Note);
            QFont f = item->font();
            f.setItalic(true);
            item->setFont(f);
        }
        if (lossy) {
            // Characters the records cannot hold are left out on import: the
            // row says so before the user takes it over.
            item->setData(kLossyRole, true);
            item->setBackground(QColor(255, 224, 224));
            // Replaces the tooltip set above, so the note is put in front again on a line of its
            // own. This step has to come after the one for the note.
            item->setToolTip((e.Note.isEmpty() ? QString() : e.Note + QChar(u'\n')) + kLossyHint);
        }
        // The table owns the item from here on and deletes it with its row.
        table_->setItem(row, c, item);
    }
    return lossy;
}

// The inverse of AddRow; a missing cell gives an empty text. Sorting and importing see an event
// only through these nine texts, so a further field would be lost there unless both functions
// carry it.
ICalEvent TiCalendarForm::Row(int row) const {
    const auto text = [&](int c) {
        const QTableWidgetItem* item = table_->item(row, c);
        return item != nullptr ? item->text() : QString();
    };
    ICalEvent e;
    e.Note = text(0);
    e.Alarm = text(1);
    e.StartDate = text(2);
    e.StartTime = text(3);
    e.EndDate = text(4);
    e.EndTime = text(5);
    e.Summary = text(6);
    e.Location = text(7);
    e.Description = text(8);
    return e;
}

// Has to follow every change in the number of rows, as it keeps label and buttons in step with the
// table. Sorting can do without, because it puts back as many rows as it took out.
void TiCalendarForm::UpdateCount() {
    count_->setText(QStringLiteral("Anzahl Termine: %1").arg(table_->rowCount()));
    const bool any = table_->rowCount() > 0;
    delete_->setEnabled(any);
    ok_->setEnabled(any);
    selAll_->setEnabled(any);
}

// The selection model promises no order, so the rows are sorted upwards: records are then built in
// table order, and the loops that remove rows can walk the list backwards.
std::vector<int> TiCalendarForm::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TiCalendarForm::BitBtnDeleteClick() {
    const std::vector<int> rows = SelectedRows();
    // From the bottom up, because removing a row moves those below it. With rows 2 and 5 selected,
    // removing 2 first would turn 5 into 4, and removeRow(5) would take a row that was not
    // selected.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        table_->removeRow(*it);
    }
    UpdateCount();
}

void TiCalendarForm::BitBtnSelAllClick() {
    table_->selectAll();
    table_->setFocus();
}

// Closing also deletes the form; rows not yet imported are dropped without a question.
void TiCalendarForm::BitBtnAbbruchClick() {
    close();
}

// Sorts upwards by start date (column 2) or text (column 6) and ignores the other columns. A
// second click on the same column does nothing; there is no reversed order.
void TiCalendarForm::ListViewImportColumnClick(int column) {
    if ((column != 2 && column != 6) || column == sortColumn_) {
        return;
    }
    sortColumn_ = column;
    // The rows are taken out as events, sorted and added anew, which drops the selection. A
    // comparison of the cell texts would not do for dates: it would put 01.12.2024 before
    // 02.01.2024.
    std::vector<ICalEvent> rows;
    rows.reserve(static_cast<std::size_t>(table_->rowCount()));
    for (int r = 0; r < table_->rowCount(); ++r) {
        rows.push_back(Row(r));
    }
    if (column == 2) {
        // The key holds no time of day. A stable sort leaves rows of the same day in the order
        // they had, for instance by text after a sort by text.
        std::stable_sort(rows.begin(), rows.end(), [](const ICalEvent& a, const ICalEvent& b) {
            return RowKey(a.StartDate) < RowKey(b.StartDate);
        });
    } else {
        // The date key behind the text orders equal texts by date: 817695 for 31.12.2023 comes
        // before 817728 for 01.01.2024. Comparing them as texts works because keys of present-day
        // years all have six digits.
        const auto key = [](const ICalEvent& e) { return e.Summary + QString::number(RowKey(e.StartDate)); };
        std::stable_sort(rows.begin(), rows.end(), [&](const ICalEvent& a, const ICalEvent& b) {
            return QString::compare(key(a), key(b), Qt::CaseInsensitive) < 0;
        });
    }
    table_->setRowCount(0);
    for (const ICalEvent& e : rows) {
        AddRow(e);
    }
}

void TiCalendarForm::BitBtnOKClick() {
    ICalImportOptions options;
    options.DefaultBefore = LenientNumber(QString::fromStdString(vor_->Text()));
    options.RemindAfter = LenientNumber(QString::fromStdString(nach_->Text()));
    // Radio buttons with the same parent exclude each other, so the last case is the one where
    // automatic is checked. The form only passes the choice on to BuildImportRecord.
    options.State = radioA_->isChecked()   ? ImportState::Active
                    : radioQ_->isChecked() ? ImportState::Acknowledged
                                           : ImportState::Automatic;
    options.TakeLocation = ort_->isChecked();
    options.TakeDescription = bemerkungen_->isChecked();
    options.Owner = main_->Settings().user_name;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    // Every record is built before the first is stored, and all go in one
    // write: a failure leaves the rows in the table and nothing half stored.
    std::vector<TKalRec> recs;
    std::vector<bool> present;
    {
        BusyCursor busy;
        // One reading of the clock for all records, so that a batch built around midnight is
        // judged by a single moment.
        const QDateTime now = Clock::Now();
        recs.reserve(rows.size());
        for (int row : rows) {
            recs.push_back(BuildImportRecord(Row(row), options, now));
        }
        // present[i] belongs to recs[i]; the count and the filter below rely on the same length
        // and order.
        present = FindPresent(recs, main_->DataBase(), main_->ActivePassword());
    }
    const auto already = static_cast<int>(std::count(present.begin(), present.end(), true));
    if (already > 0) {
        const int answer = AskAboutPresent(already, static_cast<int>(recs.size()));
        // Nothing has been stored or removed yet, so the rows and their selection stay for another
        // try.
        if (answer == mrCancel) {
            return;
        }
        // mrAll needs no branch, as recs simply stays whole. With 5 records of which 2 are
        // present, 3 move to fresh, which then replaces recs, so no moved-from record reaches the
        // database.
        if (answer == mrIgnore) {
            std::vector<TKalRec> fresh;
            fresh.reserve(recs.size() - static_cast<std::size_t>(already));
            for (std::size_t i = 0; i < recs.size(); ++i) {
                if (!present[i]) {
                    fresh.push_back(std::move(recs[i]));
                }
            }
            recs = std::move(fresh);
        }
    }
    {
        BusyCursor busy;
        // Empty when all selected events were present and the user chose to skip them.
        if (!recs.empty()) {
            main_->DataBase().AddTermine(recs);
        }
        // Removes all selected rows, including skipped ones: they count as dealt with. Again from
        // the bottom up, so that the remaining row numbers stay valid.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            table_->removeRow(*it);
        }
        UpdateCount();
    }
    main_->RefreshCalendars();
}

// Builds the whole text in memory before the file is written. The UIDs continue from the number
// kept in the ini file, which makes that number part of the result even if writing fails.
void ExportICalendarList(const TKalRecList& entries, TDataBase& db, const std::string& password) {
    // The dialog starts in a real folder: the one of the last iCalendar file,
    // else documents or home (an empty folder would propose "/Kalender.ics").
    const QString startFolder = QString::fromStdString(
        ExportStartFolder(TIniFile(QString::fromStdString(SettingsFileName()))
                              .ReadString(QString::fromLatin1(kSection), QStringLiteral("LastPath"), QString())
                              .toStdString()));
    // Goes into the dialog as the proposed name and holds the chosen file afterwards.
    QString fileName = QStringLiteral("Kalender.ics");
    if (!Dialogs::SaveFileName(QStringLiteral("Kalender-Datei speichern als..."), startFolder,
                               QStringLiteral("ICS-Datei (*.ics);;Text-Datei (*.txt)"), fileName)) {
        return;
    }
    // Adds the extension whichever filter was chosen: "Termine" becomes "Termine.ics", while
    // "Termine.2024" already has a suffix and stays.
    if (QFileInfo(fileName).suffix().isEmpty()) {
        fileName += QStringLiteral(".ics");
    }
    TIniFile ini(QString::fromStdString(SettingsFileName()));
    const QString section = QString::fromLatin1(kSection);
    const std::int64_t first = ini.ReadInt64(section, QStringLiteral("LastUID"), kDefaultLastUid);
    // BuildICalendar moves last on; first stays as it was read, to tell whether any number was
    // used.
    std::int64_t last = first;
    bool failed = false;
    {
        BusyCursor busy;
        try {
            const std::string text = BuildICalendar(entries, db, password, Clock::Now(), last);
            WriteICalendarFile(fileName.toStdString(), text);
        } catch (const FileError&) {
            failed = true;
        }
    }
    // Also done after a failed write: numbers already given out are not used again, at the price
    // of a gap.
    if (last != first) {
        ini.WriteInt64(section, QStringLiteral("LastUID"), last);
    }
    if (failed) {
        Dialogs::Message(QStringLiteral("Export"), QStringLiteral("Beim Export hat ein Fehler stattgefunden!"),
                         DialogIcon::Error, Dialogs::OkButton(), mrOk);
        return;
    }
    Dialogs::Message(QStringLiteral("Export"), ExportWrittenText(entries.Count(), fileName), DialogIcon::Information,
                     Dialogs::OkButton(), mrOk);
}

} // namespace mirvalo
