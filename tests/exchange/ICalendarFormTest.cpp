/*
 * Drives the iCalendar import window as a user would, with the main window open, a real database
 * and settings behind it, and dialogs answered from a prepared queue. Events pass from an .ics
 * file into the table, and the selected rows from there into the database. Answers have to be
 * queued before the call that opens the dialogs, in the order they appear; the recorded requests
 * are then checked for wording and number. One test goes the other way and exports from a list
 * window.
 */
#include "exchange/ICalendarForm.h"
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "support/CoreRecords.h"
#include "support/GuiFind.h"
#include "views/ListForm.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Opens the import window from the menu for each test, so every test starts with an empty table
// and a fresh program.
class ICalendarFormTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Settings are written before the main window is built. The user name returns later as
        // Owner of the imported records.
        Ini().WriteBool("Defaults", "start_kalender", false);
        Ini().WriteString("Defaults", "user_name", "anna");
        main = std::make_unique<TMainForm>();
        main->show();
        main->MenuItem(QStringLiteral("MenuImportiCalClick"))->trigger();
        form = qobject_cast<TiCalendarForm*>(main->SingleWindowRef(SingleWindow::ICalImport));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use form
        // without checking it.
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override {
        // The main window has to go before the base class takes down the surroundings it works in.
        main.reset();
        ProgramTest::TearDown();
    }

    // Each call overwrites the same file, so a test can read changed contents from an unchanged
    // path.
    QString WriteIcs(const std::string& body) {
        const std::string path = home.File("termine.ics");
        WriteFile(path, body);
        return QString::fromStdString(path);
    }
    QTableWidget* Table() { return form->ListViewImport(); }
    QString Cell(int row, int column) { return Table()->item(row, column)->text(); }
    QString Count() { return Find<QLabel>(form, QStringLiteral("LabelCount"))->text(); }

    std::unique_ptr<TMainForm> main;
    TiCalendarForm* form = nullptr;
};

// Four events, of which only three have a start date; reading therefore lists three rows and
// always reports one event left out. Heiligabend is given as a bare date without VALUE=DATE and
// repeats yearly.
const char* kThree = "BEGIN:VCALENDAR\r\n"
                     "BEGIN:VEVENT\r\nDTSTART:20261220T100000\r\nSUMMARY:Zahnarzt\r\nLOCATION:Raum 1\r\n"
                     "DESCRIPTION:A\\nB\r\nBEGIN:VALARM\r\nTRIGGER:-P2D\r\nEND:VALARM\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20260101\r\nSUMMARY:alt\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nSUMMARY:ohne Datum\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nDTSTART:20261224\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Heiligabend\r\nEND:VEVENT\r\n"
                     "END:VCALENDAR\r\n";

} // namespace

TEST_F(ICalendarFormTest, ReadSortDeleteAndImport) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("iCalendar-Import"));
    EXPECT_FALSE(Find<QPushButton>(form, QStringLiteral("BitBtnOK"))->isEnabled());
    // The same command brings the one window to the front.
    main->MenuItem(QStringLiteral("MenuImportiCalClick"))->trigger();
    EXPECT_EQ(main->SingleWindowRef(SingleWindow::ICalImport), form);

    const QString file = WriteIcs(kThree);
    // The first answer is for the file dialog and carries the chosen path; the second closes the
    // message that follows reading.
    dialogs.Answer(mrOk, file);
    dialogs.Answer(mrOk); // what was skipped
    form->BitBtnImportClick();
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[0].caption, QStringLiteral("Import-Datei wählen..."));
    EXPECT_TRUE(dialogs.Requests()[1].text.contains(QStringLiteral("1 Termin(e) ohne gültiges Startdatum")));
    EXPECT_EQ(Find<QLineEdit>(form, QStringLiteral("EditFile"))->text(), file);
    // The folder is saved without its trailing separator, which home.Path() has.
    EXPECT_EQ(Ini().ReadString("ICS-ImExport", "LastPath", {}), QString::fromStdString(home.Path()).chopped(1));
    ASSERT_EQ(Table()->rowCount(), 3);
    EXPECT_EQ(Count(), QStringLiteral("Anzahl Termine: 3"));
    // Column 1 shows the reminder in days, here 2 from the trigger -P2D.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("2"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("20.12.2026"));
    // Rows keep the file's order with the undated event dropped. A yearly series shows year 0000.
    EXPECT_EQ(Cell(2, 2), QStringLiteral("24.12.0000"));

    form->ListViewImportColumnClick(6); // by text, ignoring case
    // By character code the capitals would come first and "alt" last.
    EXPECT_EQ(Cell(0, 6), QStringLiteral("alt"));
    EXPECT_EQ(Cell(2, 6), QStringLiteral("Zahnarzt"));
    form->ListViewImportColumnClick(2); // by date
    // Year 0000 sorts the series before the dates in 2026, so the row deleted next is the series
    // and the two single appointments remain.
    EXPECT_EQ(Cell(0, 6), QStringLiteral("Heiligabend"));

    Table()->selectRow(0);
    form->BitBtnDeleteClick();
    EXPECT_EQ(Count(), QStringLiteral("Anzahl Termine: 2"));

    form->BitBtnSelAllClick();
    form->BitBtnOKClick();
    // Rows that were taken over leave the table, and with none left the OK button is disabled
    // again.
    EXPECT_EQ(Table()->rowCount(), 0);
    EXPECT_FALSE(Find<QPushButton>(form, QStringLiteral("BitBtnOK"))->isEnabled());
    const TKalRecList& all = main->DataBase().SelectTermine(TKalRec::Template());
    ASSERT_EQ(all.Count(), 2);
    // Copied, because ReadTermin fills the record in and the list is const.
    for (TKalRec r : all) {
        ASSERT_TRUE(main->DataBase().ReadTermin(r));
        if (r.Text == "alt") {
            EXPECT_EQ(r.State, 'Q'); // older than 30 days under "automatisch"
            EXPECT_EQ(r.Modifier, "ICS-Importer");
        } else {
            EXPECT_EQ(r.Text, "Zahnarzt");
            EXPECT_EQ(r.State, 'A');
            EXPECT_EQ(r.RemindBefore, 2);
            // The test sets no option, so taking over both location and description is what the
            // window does by default.
            EXPECT_EQ(r.Memo, "Ort: Raum 1\r\nA\r\nB");
            EXPECT_EQ(r.Owner, "anna");
        }
    }
}

TEST_F(ICalendarFormTest, UnreadableFilesSayFehlerhafterImport) {
    dialogs.Answer(mrOk);
    // A folder can be named but not read as a file, which leads to the general error message.
    form->ReadIcsFile(QString::fromStdString(home.Path())); // a folder
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Last().text, QStringLiteral("Fehlerhafter Import!"));
    EXPECT_EQ(Table()->rowCount(), 0);

    // Cancelling the file dialog empties the file field and keeps the rows.
    dialogs.Answer(mrOk);
    // Fills the table first, so that the cancelled dialog has rows to keep. The answer queued
    // above is for the message about the undated event.
    form->ReadIcsFile(WriteIcs(kThree));
    dialogs.Answer(mrCancel);
    form->BitBtnImportClick();
    EXPECT_TRUE(Find<QLineEdit>(form, QStringLiteral("EditFile"))->text().isEmpty());
    EXPECT_EQ(Table()->rowCount(), 3);
}

TEST_F(ICalendarFormTest, ListWindowExportsItsRows) {
    form->close();
    TKalRec r = MakeRec(5, 3, 2026);
    r.Time = "09:30";
    r.Text = "Zahnarzt";
    main->DataBase().AddTermin(r);
    TListForm* list = main->OpenSearchList(TKalRec::Template(), 3, "Zahnarzt");
    ASSERT_NE(list, nullptr);
    auto* button = Find<QPushButton>(list, QStringLiteral("BitBtnExport"));
    ASSERT_TRUE(button->isEnabled());
    const std::string path = home.File("Kalender.ics");
    dialogs.Answer(mrOk, QString::fromStdString(path));
    dialogs.Answer(mrOk); // where the appointments went
    // Counted just before the click, so that dialogs opened earlier do not disturb the indexes
    // below.
    const std::size_t before = dialogs.Requests().size();
    button->click();
    ASSERT_EQ(dialogs.Requests().size(), before + 2);
    EXPECT_EQ(dialogs.Requests()[before].caption, QStringLiteral("Kalender-Datei speichern als..."));
    EXPECT_EQ(dialogs.Last().caption, "Export");
    // A single appointment gets the singular wording, followed by the full path.
    EXPECT_EQ(dialogs.Last().text.toStdString(), "1 Termin wurde in die Datei geschrieben:\n" + path);
    EXPECT_EQ(dialogs.Last().icon, DialogIcon::Information);
    // Without LastPath the dialog starts in a folder that exists, never at "/".
    const QString start = dialogs.Requests()[before].directory;
    EXPECT_FALSE(start.isEmpty());
    EXPECT_TRUE(QFileInfo(start).isDir()) << start.toStdString();
    EXPECT_NE(start, QStringLiteral("/"));
    const std::string ics = ReadFile(path);
    EXPECT_NE(ics.find("SUMMARY:Zahnarzt\r\nDTSTART:20260305T093000\r\n"), std::string::npos) << ics;
    EXPECT_NE(ics.find("UID:1000000001@"), std::string::npos);
    // The last number given out is saved in the settings, so that a later export can go on from it
    // instead of repeating UIDs.
    EXPECT_EQ(Ini().ReadInt64("ICS-ImExport", "LastUID", 0), 1000000001);
    // No partly written file may be left beside the finished one.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".part")));
    list->close();
}

TEST_F(ICalendarFormTest, EventsAlreadyStoredAreAskedAbout) {
    const QString file = WriteIcs(kThree);
    // Both files used here contain the undated event, so each reading brings up one message that
    // needs an answer. All rows are selected afterwards.
    const auto readAll = [&](const QString& name) {
        dialogs.Answer(mrOk); // what was skipped
        form->ReadIcsFile(name);
        form->BitBtnSelAllClick();
    };
    const auto stored = [&] { return main->DataBase().SelectTermine(TKalRec::Template()).Count(); };
    readAll(file);
    form->BitBtnOKClick();
    ASSERT_EQ(stored(), 3);
    const std::size_t asked = dialogs.Requests().size();

    // Cancel stores nothing and keeps the rows.
    readAll(file);
    // Replaces the selection of all rows with a single one, which leads to the singular wording of
    // the question.
    Table()->selectRow(0); // one of the three
    dialogs.Answer(mrCancel);
    form->BitBtnOKClick();
    // Two more dialogs: the message after reading and the question about the duplicate.
    ASSERT_EQ(dialogs.Requests().size(), asked + 2);
    EXPECT_EQ(dialogs.Last().caption, QStringLiteral("iCalendar-Import"));
    EXPECT_EQ(dialogs.Last().text, QStringLiteral("Der ausgewählte Termin ist bereits vorhanden (gleiches Datum, "
                                                  "gleiche Uhrzeit, gleicher Text).\n\nSoll er trotzdem übernommen "
                                                  "werden?"));
    EXPECT_EQ(stored(), 3);
    EXPECT_EQ(Table()->rowCount(), 3);

    // Skipping: only the new event is stored; all selected rows leave the table.
    std::string four = kThree;
    // Goes in just before the end of the calendar, giving four dated events of which three are
    // stored already.
    four.insert(four.find("END:VCALENDAR"), "BEGIN:VEVENT\r\nDTSTART:20261221T080000\r\nSUMMARY:neu\r\nEND:VEVENT\r\n");
    readAll(WriteIcs(four));
    dialogs.Answer(mrIgnore);
    form->BitBtnOKClick();
    // "3 der 4" also shows that reading replaces the rows kept after the cancel instead of adding
    // to them.
    EXPECT_TRUE(dialogs.Last().text.startsWith(QStringLiteral("3 der 4 ausgewählten Termine sind bereits vorhanden")))
        << dialogs.Last().text.toStdString();
    ASSERT_EQ(dialogs.Last().buttons.size(), 3u);
    EXPECT_EQ(dialogs.Last().buttons[0].caption, QStringLiteral("Vorhandene überspringen"));
    // Skipping is the preset answer, so confirming without a choice creates no duplicates.
    EXPECT_EQ(dialogs.Last().defaultResult, mrIgnore);
    // Three from the first import plus the new one.
    EXPECT_EQ(stored(), 4);
    EXPECT_EQ(Table()->rowCount(), 0);

    // Importing anyway stores them a second time.
    readAll(WriteIcs(kThree));
    dialogs.Answer(mrAll);
    form->BitBtnOKClick();
    // Four stored plus all three again, since mrAll takes the duplicates too.
    EXPECT_EQ(stored(), 7);
    EXPECT_EQ(Table()->rowCount(), 0);
}

// What the reader left out or could not keep is in the message after reading;
// rows whose texts lose characters in the records are marked.
TEST_F(ICalendarFormTest, MessageCountsCancelledUnknownZonesAndLostCharacters) {
    // One event for each case: Cyrillic text that the Cp1252 records cannot hold, a cancelled
    // event, and a time zone nobody knows. Only the cancelled one is kept out of the table, which
    // leaves two rows.
    const std::string file = "BEGIN:VCALENDAR\r\n"
                             "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260105T100000\r\nSUMMARY:Встреча\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nUID:b\r\nSTATUS:CANCELLED\r\nDTSTART:20260106T100000\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nUID:c\r\nDTSTART;TZID=Nirgendwo:20260107T100000\r\nSUMMARY:Ort\r\n"
                             "END:VEVENT\r\n"
                             "END:VCALENDAR\r\n";
    dialogs.Answer(mrOk);
    form->ReadIcsFile(WriteIcs(file));
    ASSERT_EQ(Table()->rowCount(), 2);
    const QString text = dialogs.Last().text;
    EXPECT_TRUE(text.contains(QStringLiteral("1 abgesagte(r) Termin(e) nicht angeboten."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 Termin(e) mit unbekannter Zeitzone"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 Termin(e) mit Zeichen, die nicht gespeichert werden können")))
        << text.toStdString();
    // The marked row differs from the unmarked one in colour, and its tooltip says that characters
    // will be lost.
    EXPECT_NE(Table()->item(0, 6)->background(), Table()->item(1, 6)->background());
    EXPECT_TRUE(Table()->item(0, 6)->toolTip().contains(QStringLiteral("fallen beim Übernehmen weg")));
    // Sorting keeps the mark with its row.
    form->ListViewImportColumnClick(6);
    // The Latin "Ort" sorts before the Cyrillic text, so the marked row moves from 0 to 1 and its
    // tooltip has to move along.
    EXPECT_EQ(Cell(0, 6), QStringLiteral("Ort"));
    EXPECT_TRUE(Table()->item(1, 6)->toolTip().contains(QStringLiteral("fallen beim Übernehmen weg")));
}
