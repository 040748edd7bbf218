/*
 * Drives the database commands of the main window through its menu items, tool button and
 * handlers, with the answers to message boxes queued beforehand. A command takes one queued answer
 * per question or message, so the order of the Answer calls mirrors the order of the dialogs, and
 * Requests() keeps growing through a test, which is why later indices count on from earlier
 * commands. After each command the tests compare the dialog texts with the files in the temporary
 * home directory. Switching to a database that cannot be opened leaves the window running without
 * one, and the commands must cope with that state until another switch succeeds.
 */
#include "app/AppFixture.h"
#include "app/ChooseDBForm.h"
#include "app/DbLocations.h"
#include "app/MainForm.h"
#include "calendar/KalendForm.h"
#include "calendar/MonthGrid.h"
#include "contacts/ContactRules.h"
#include "store/ExportFormat.h"
#include "store/RecordFormat.h"
#include "support/CoreFileFaults.h"
#include "support/CoreRecords.h"
#include "support/GuiModal.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <optional>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Starts a real main window on an empty database in the temporary home directory and checks that
// it is connected before a test begins.
class DbCommands : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        form = std::make_unique<TMainForm>();
        ASSERT_FALSE(form->ConnectFailed());
        // Open's pause moves the fixed clock on; every command starts at 09:30:05.
        Clock::Fix(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)));
    }
    // The window goes first, while the surroundings it was built in still exist; the base class
    // then clears those away.
    void TearDown() override {
        form.reset();
        ProgramTest::TearDown();
    }

    // One active appointment with a memo, one marked for deletion and one contact. Exports
    // therefore count 2 appointments and 1 contact, and a reorganisation removes 1 appointment.
    void AddAppointments() {
        TKalRec a = MakeRec(10, 12, 2026);
        a.Memo = "Notiz";
        form->DataBase().AddTermin(a);
        TKalRec gone = MakeRec(11, 12, 2026, 0, 0, 0, 'L');
        form->DataBase().AddTermin(gone);
        TKontakteRec k;
        k.Name = "Meier";
        form->DataBase().AddKontakt(k);
    }
    // Takes the bytes from disk rather than from the open database, so a test sees what a command
    // really wrote.
    std::string Db(const char* name) const { return ReadFile(home.File(name)); }
    // Answers the questions of a command that empties or rebuilds the database.
    void ExpectMessage(const QString& caption, const QString& start, DialogIcon icon) const {
        // Looks at the latest dialog. Only the start of the text is compared, because a time
        // stamp, a path or an error detail may follow.
        const DialogRequest& r = dialogs.Last();
        EXPECT_EQ(r.caption, caption);
        EXPECT_TRUE(r.text.startsWith(start)) << r.text.toStdString();
        EXPECT_EQ(r.icon, icon);
    }

    // Counts the visible top-level windows of the whole program, so a window opened by any route
    // changes the number.
    static int VisibleWindows() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            n += w->isVisible() ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(DbCommands, BackupsCarryTheTimeStampAndSayWhere) {
    AddAppointments();
    // The files below are expected inside this folder, so the command has to add the separator
    // itself; otherwise the name would run on as "Sicherungkalender.db".
    form->Settings().Save_Path = home.Path() + "Sicherung"; // stored without separator
    dialogs.Answer(mrOk);
    form->MenuItem("MenuDBsaveClick")->trigger();
    const std::string folder = home.Path() + "Sicherung/";
    for (const char* name : {"kalender.db", "memo.db", "next_id.db", "kontakte.db"}) {
        // The suffix is the fixed time, 15 December 2026, 09:30:05, with two digits for each part.
        EXPECT_EQ(ReadFile(folder + name + "_261215093005"), Db(name)) << name;
    }
    EXPECT_EQ(dialogs.Last().caption, "Hinweis");
    EXPECT_EQ(dialogs.Last().icon, DialogIcon::Information);
    EXPECT_EQ(dialogs.Last().text.toStdString(),
              "Die Datenbasis wurde mit Suffix\n\n_261215093005\n\nim Pfad\n\n" + folder + "\n\ngesichert!");

    WriteFile(home.File("Notizen.db"), "meine Notizen");
    Ini().WriteString("Defaults", "month_count", "3");
    // One answer for the message of the notes backup and one for that of the settings backup.
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    form->MenuItemSaveNotesClick();
    // The copy is named in lower case although the source is Notizen.db. That matters on file
    // systems that distinguish case.
    EXPECT_EQ(ReadFile(folder + "notizen.db_261215093005"), "meine Notizen");
    // Index 0 is still the message of the database backup above, so the notes are 1.
    EXPECT_TRUE(dialogs.Requests()[1].text.startsWith("Die Notizen wurden mit Suffix\n\n_261215093005"));
    form->MenuSaveSettingsClick();
    EXPECT_EQ(ReadFile(folder + "Mirvalo.ini_261215093005"), ReadFile(home.File("Mirvalo.ini")));
    EXPECT_TRUE(dialogs.Last().text.startsWith("Die Einstellungen wurden mit Suffix"));
    // No unfinished temporary file may remain beside the completed copies.
    EXPECT_FALSE(QDir(QString::fromStdString(folder)).entryList().join(' ').contains(".part"));
}

TEST_F(DbCommands, ABackupFolderThatCannotBeMadeIsReported) {
    // The parent folder is absent too. It is not created along the way, so a mistyped path is
    // reported instead of growing a new folder tree.
    form->Settings().Save_Path = home.Path() + "fehlt/DB_SAVE/";
    dialogs.Answer(mrOk);
    form->MenuDBsaveClick();
    ExpectMessage("Fehler", "Der Sicherungs-Pfad", DialogIcon::Error);
    EXPECT_FALSE(DirectoryExists(home.Path() + "fehlt"));
}

TEST_F(DbCommands, NeuAnlegenAsksTwiceAndLeavesEmptyFiles) {
    AddAppointments();
    const std::string before = Db("kalender.db");
    // Cancelling at the first question ends the command at once: no second question, and the file
    // keeps its bytes.
    dialogs.Answer(mrCancel);
    form->MenuItem("MenuDBneuClick")->trigger();
    EXPECT_EQ(dialogs.Last().caption, "DB neu anlegen");
    EXPECT_EQ(dialogs.Last().text.toStdString(),
              "Die Datenbasis besteht bereits!\n(" + home.Path() + ")\nSoll sie neu angelegt (gelöscht) werden?");
    // Pressing Enter without reading must not delete anything, so Cancel is the default.
    EXPECT_EQ(dialogs.Last().defaultResult, mrCancel);
    EXPECT_EQ(Db("kalender.db"), before);

    // Three dialogs follow: the question again, the last warning and the closing message. The
    // cancelled question was request 0, so the last warning is request 2.
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    form->MenuDBneuClick();
    EXPECT_EQ(dialogs.Requests()[2].caption, "Letzte Warnung!");
    EXPECT_EQ(dialogs.Requests()[2].text, "Sind Sie ganz sicher, die DB zu löschen?");
    EXPECT_EQ(dialogs.Requests()[2].icon, DialogIcon::Error);
    ExpectMessage("Hinweis", "Die Datenbasis wurde neu angelegt.", DialogIcon::Information);
    EXPECT_TRUE(dialogs.Last().text.contains("_261215093005"));
    EXPECT_EQ(Db("kalender.db"), KalHeader());
    EXPECT_EQ(Db("memo.db"), MemoHeader());
    EXPECT_EQ(Db("kontakte.db"), KontHeader());
    EXPECT_EQ(Db("next_id.db"), IdFileContent());
    // Even a confirmed deletion leaves a copy of the old database, here in the folder used when no
    // other is set.
    EXPECT_EQ(ReadFile(home.Path() + "DB_SAVE/kalender.db_261215093005"), before);
}

TEST_F(DbCommands, ExportAndImportThroughTheMenu) {
    AddAppointments();
    TestDir out;
    // Cuts off the trailing separator, as a directory dialog returns the path without one. The
    // export has to add it before the file names.
    dialogs.Answer(mrOk, QString::fromStdString(out.Path().substr(0, out.Path().size() - 1)));
    dialogs.Answer(mrOk);
    form->MenuItem("MenuDBexportClick")->trigger();
    EXPECT_EQ(dialogs.Requests()[0].kind, DialogKind::SelectDirectory);
    EXPECT_EQ(dialogs.Requests()[0].caption, "Export-Verzeichnis auswählen:");
    // The 2 includes the appointment marked for deletion, since the export writes all records.
    EXPECT_EQ(dialogs.Last().text, "Es wurden 2 Termine und 1 Kontakte exportiert.");
    EXPECT_TRUE(FileExists(out.File("Kalender.exp")));
    EXPECT_TRUE(FileExists(out.File("Kontakte.exp")));

    // Import asks for confirmation, then for the folder, then reports. With the two dialogs of the
    // export before it, these are requests 2, 3 and 4.
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk, QString::fromStdString(out.Path()));
    dialogs.Answer(mrOk);
    form->MenuDBImportClick();
    EXPECT_EQ(dialogs.Requests()[2].caption, "Sicherheitsabfrage");
    EXPECT_EQ(dialogs.Requests()[2].icon, DialogIcon::Warning);
    EXPECT_EQ(dialogs.Requests()[3].caption, "Import-Verzeichnis auswählen:");
    EXPECT_TRUE(dialogs.Last().text.startsWith("Es wurden 2 Termine und 1 Kontakte importiert.\n\nDie bisherige "
                                               "Datenbasis wurde mit Suffix\n\n_261215093005"))
        << dialogs.Last().text.toStdString();

    // A damaged line: the error, and the database as it was.
    const std::string before = Db("kalender.db") + Db("memo.db") + Db("kontakte.db") + Db("next_id.db");
    // The export holds two appointments on one line each, so the damaged line is number 3, the
    // number the message must name.
    WriteFile(out.File("Kalender.exp"), ReadFile(out.File("Kalender.exp")) + "kaputt|\r\n");
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk, QString::fromStdString(out.Path()));
    dialogs.Answer(mrOk);
    form->MenuDBImportClick();
    ExpectMessage("Fehler",
                  "Beim Importieren ist ein Fehler aufgetreten!\n\nKalender.exp, Zeile 3:", DialogIcon::Error);
    EXPECT_EQ(Db("kalender.db") + Db("memo.db") + Db("kontakte.db") + Db("next_id.db"), before);
}

TEST_F(DbCommands, ReorganisationThroughTheMenu) {
    AddAppointments();
    dialogs.Answer(mrOk);
    // Declines the backup, so the result follows directly: confirmation, backup question and
    // result are requests 0 to 2.
    dialogs.Answer(mrNo);
    dialogs.Answer(mrOk);
    form->MenuItem("MenuReorganisierenClick")->trigger();
    EXPECT_EQ(dialogs.Requests()[0].text, "Die Reorganisation wirklich durchgeführen?");
    EXPECT_EQ(dialogs.Requests()[0].defaultResult, mrCancel);
    EXPECT_EQ(dialogs.Requests()[1].caption, "Frage");
    ExpectMessage("Info", "Reorganisation ohne Fehler durchgeführt!\n\nEntfernt wurden 1 Termine und 0 Kontakte.",
                  DialogIcon::Information);
    // One appointment is left; the record count is one higher than the number of appointments.
    EXPECT_EQ(form->DataBase().KalRecordCount(), 2);

    // With the backup asked for, "Sichern" runs first with its own message.
    dialogs.Answer(mrOk);
    // Accepting the backup adds its own message, so this run has four dialogs: 3 confirmation, 4
    // backup question, 5 backup message, 6 result. Nothing is marked for deletion any more, hence
    // 0 appointments.
    dialogs.Answer(mrYes);
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    form->MenuReorganisierenClick();
    ASSERT_EQ(dialogs.Requests().size(), 7u);
    EXPECT_TRUE(dialogs.Requests()[5].text.startsWith("Die Datenbasis wurde mit Suffix"));
    ExpectMessage("Info", "Reorganisation ohne Fehler durchgeführt!\n\nEntfernt wurden 0 Termine",
                  DialogIcon::Information);
}

TEST_F(DbCommands, NeuAnlegenWithoutKalenderDbAsksOnlyTheLastQuestion) {
    // The first question depends on kalender.db being there. Without it there is nothing to
    // overwrite, and only the last warning and the result remain.
    QFile::remove(QString::fromStdString(home.File("kalender.db")));
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    form->MenuDBneuClick();
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[0].caption, "Letzte Warnung!");
    EXPECT_EQ(Db("kalender.db"), KalHeader());
}

TEST_F(DbCommands, RebuildsCloseTheContactWindow) {
    // A plain window stands in for the contact window, since only its closing matters here. It
    // deletes itself on closing, as the check at the end has to allow for.
    form->SetSingleWindowFactory(SingleWindow::Contacts, [](TMainForm* main) {
        auto* w = new QWidget(main, Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    form->OpenSingleWindow(SingleWindow::Contacts);
    // A QPointer becomes null when its widget is deleted, so the test can ask afterwards without
    // touching a dead object.
    QPointer<QWidget> contacts = form->SingleWindowRef(SingleWindow::Contacts);
    ASSERT_TRUE(contacts && contacts->isVisible());
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    form->MenuDBneuClick();
    EXPECT_TRUE(!contacts || !contacts->isVisible());
}

TEST_F(DbCommands, AFailedSwitchLeavesNoCommandOnAClosedDatabase) {
    AddAppointments();
    TKalendForm* calendar = form->OpenCalendar(12, 2026, 0, 0, 1);
    // Makes sure there is a mark to lose. Otherwise the check for 0 after the failed switch would
    // pass on an empty calendar too.
    ASSERT_NE(calendar->DayMarks().Get(10, 12), 0);

    dialogs.Answer(mrOk);
    // The old database is not kept when the new one cannot be opened: from here on the window has
    // none.
    EXPECT_FALSE(form->SwitchDatabase(home.Path() + "gibt es nicht"));
    EXPECT_TRUE(form->ConnectFailed());
    EXPECT_EQ(form->StatusDbPanel()->text(), " DB-Pfad: nicht gefunden!!!");
    ExpectMessage("Fehler", "Leider klappt der Datenbank-Connect nicht!\nBitte andere Datenbank-Lokation wählen,",
                  DialogIcon::Error);
    EXPECT_EQ(calendar->DayMarks().Get(10, 12), 0) << "the calendar left open shows no marks";

    // Every command that needs the database gives the message and opens nothing:
    // no dialog to type an appointment into, no window over the closed files.
    {
        ModalScript noModalWindow;
        // The main window and the calendar are open already, so each command is measured against
        // this number and not against zero.
        const int windowsBefore = VisibleWindows();
        for (const char* command :
             {"MenuDBneuClick", "MenuDBsaveClick", "MenuDBexportClick", "MenuDBImportClick", "MenuReorganisierenClick",
              "MenuNeuerTerminClick", "MenuOpenTermingeneratorClick", "MenuImportiCalClick", "MenuOpenKalenderClick",
              "MenuZeichenkettenClick", "MenuZeitspannenClick", "MenuAllEncodedClick", "MenuStartReminderClick",
              "MenuOverClick", "MenuReminderBearbeitenClick", "MenuReminderOverBearbeitenClick", "MenuKontListClick",
              "MenuStatistikClick"}) {
            // Taken before each command to prove that it shows exactly one dialog. One answer is
            // queued for it; a second question would find no answer meant for it.
            const std::size_t asked = dialogs.Requests().size();
            dialogs.Answer(mrOk);
            form->MenuItem(command)->trigger();
            ASSERT_EQ(dialogs.Requests().size(), asked + 1) << command;
            EXPECT_EQ(dialogs.Last().caption, "Fehler") << command;
            EXPECT_TRUE(dialogs.Last().text.startsWith("Leider klappt der Datenbank-Connect nicht!")) << command;
            EXPECT_EQ(VisibleWindows(), windowsBefore) << command;
        }
        // Also catches windows that were created but not shown, which the count of visible windows
        // would miss. The one calendar is the one opened at the start.
        EXPECT_TRUE(form->ListWindows().isEmpty());
        EXPECT_EQ(form->SingleWindowRef(SingleWindow::Contacts), nullptr);
        EXPECT_EQ(form->CalendarWindows().size(), 1);

        // A click on a day of the calendar left open.
        const TDayCell cell = DayCellOf(10, 12, 2026);
        // The calendar begins with December 2026, so the day lies in month block 0. Five pixels in
        // from the corner is inside the day's box and not on its border.
        const TGridRect box = DayBox(BlockX0(0), cell.column, cell.row);
        dialogs.Answer(mrOk);
        calendar->PaintBoxMouseDown(box.left + 5, box.top + 5, Qt::LeftButton, Qt::NoModifier);
        // Press and release together make the click. The null result shows that no window was
        // opened for the day.
        EXPECT_EQ(calendar->PaintBoxMouseUp(box.left + 5, box.top + 5), nullptr);
        ExpectMessage("Fehler", "Leider klappt der Datenbank-Connect nicht!", DialogIcon::Error);
    }

    const std::string other = home.Path() + "anders";
    QDir().mkdir(QString::fromStdString(other));
    // The target is an empty folder, so the switch creates a new database there and ends the state
    // without one.
    EXPECT_TRUE(form->SwitchDatabase(other));
    EXPECT_FALSE(form->ConnectFailed());
    EXPECT_EQ(form->DbPath(), other + "/");
    EXPECT_EQ(form->StatusDbPanel()->text().toStdString(), " DB-Pfad: " + other + "/");
    EXPECT_TRUE(FileExists(other + "/kalender.db"));

    // With a database open again the commands work.
    const std::size_t asked = dialogs.Requests().size();
    form->MenuItem("MenuZeitspannenClick")->trigger();
    // No further dialog: the connect message depends on the current state and does not linger
    // after the failed switch.
    EXPECT_EQ(dialogs.Requests().size(), asked);
    EXPECT_EQ(form->ListWindows().size(), 1);
    form->CloseListWindows();
}

TEST_F(DbCommands, AReorganisationThatFailsWhileRebuildingSaysSo) {
    AddAppointments();
    // The backup folder lies inside the directory about to be locked, so it must exist beforehand.
    // The copy can then still be made within it, and the failure comes at the emptying, which is
    // the stage under test.
    ASSERT_TRUE(EnsureBackupFolder(form->Settings().Save_Path));
    const std::string before = Db("kalender.db") + Db("memo.db") + Db("kontakte.db") + Db("next_id.db");
    {
        // The database's folder cannot change: emptying it fails, the copy goes back.
        ImmutableDirectory readOnly(home.Path());
        if (!readOnly.Ok()) {
            GTEST_SKIP() << "the file system cannot make a directory read-only for this user";
        }
        dialogs.Answer(mrOk);
        dialogs.Answer(mrNo);
        dialogs.Answer(mrOk);
        form->MenuReorganisierenClick();
    }
    ExpectMessage("Fehler", "Bei der Reorganisation ist ein Fehler aufgetreten!\n\n", DialogIcon::Error);
    EXPECT_TRUE(dialogs.Last().text.contains("Dateifehler")) << dialogs.Last().text.toStdString(); // the detail
    // The user has to learn both what went wrong and that no data was lost; the byte comparison
    // below confirms the second.
    EXPECT_TRUE(dialogs.Last().text.endsWith("Die Datenbasis ist unverändert.")) << dialogs.Last().text.toStdString();
    EXPECT_EQ(Db("kalender.db") + Db("memo.db") + Db("kontakte.db") + Db("next_id.db"), before);
}

TEST_F(DbCommands, APurgedContactsAppointmentShowsNoNewContactAfterReorganisation) {
    AddMeetingWithDeletedBernd(form->DataBase());

    dialogs.Answer(mrOk);
    // No extra backup is asked for, so the third answer goes to the result message.
    dialogs.Answer(mrNo);
    dialogs.Answer(mrOk);
    form->MenuReorganisierenClick();
    ExpectMessage("Info", "Reorganisation ohne Fehler durchgeführt!\n\nEntfernt wurden 0 Termine und 1 Kontakte.",
                  DialogIcon::Information);

    TKontakteRec neu;
    neu.Name = "Neukunde";
    form->DataBase().AddKontakt(neu);
    // A new contact with id 2 would take over the link that the appointment still carries.
    EXPECT_NE(neu.KontId, 2);
    TKalRec stored;
    stored.RecNo = 1;
    ASSERT_TRUE(form->DataBase().ReadTermin(stored));
    EXPECT_EQ(stored.Text, "Besprechung mit Bernd");
    TKontakteRec shown;
    // The lookup must find nobody for the kept id 2. If it succeeded, the appointment with Bernd
    // would show someone else's name.
    EXPECT_FALSE(FindActiveContact(form->DataBase(), stored.KontId, shown))
        << "the appointment shows " << std::string(shown.Name);
}

TEST_F(DbCommands, WechselnToAFolderNotThereYetShowsTheWaitWindow) {
    const std::string late = home.Path() + "spaeter";
    QString shown;
    int ticks = 0;
    // An optional lets the second half of the test replace the callback: emplace ends the first
    // watch before it sets up the new one.
    std::optional<WaitWindowWatch> watch;
    watch.emplace([&](QWidget* w) {
        shown = w->findChild<QLabel*>("LabelPfad")->text();
        // The folder appears while the window is up (a drive being connected).
        if (++ticks == 3) {
            QDir().mkdir(QString::fromStdString(late));
        }
    });
    EXPECT_TRUE(form->SwitchDatabase(late));
    EXPECT_EQ(shown.toStdString(), "Warte auf das Datenbank-Verzeichnis:\n" + late + "/");
    EXPECT_TRUE(FileExists(late + "/kalender.db"));

    // "Abbrechen" ends the wait at once: the connect message, no database.
    shown.clear();
    watch.emplace([&](QWidget* w) {
        shown = w->findChild<QLabel*>("LabelPfad")->text();
        // The folder is not created this time, so only the button can end the wait early.
        w->findChild<QPushButton*>("BitBtnAbbrechen")->click();
    });
    const std::int64_t start = Clock::TickCount();
    dialogs.Answer(mrOk);
    EXPECT_FALSE(form->SwitchDatabase(home.Path() + "nie"));
    EXPECT_FALSE(shown.isEmpty());
    // Under five seconds by the program's own clock: the wait was cut short and did not run to its
    // end.
    EXPECT_LT(Clock::TickCount() - start, 5000);
    ExpectMessage("Fehler", "Leider klappt der Datenbank-Connect nicht!", DialogIcon::Error);
}

TEST_F(DbCommands, WechselnRunsTheLocationDialogAndSwitches) {
    const std::string other = home.Path() + "zweite";
    QDir().mkdir(QString::fromStdString(other));
    // The dialog is modal: it is answered once it shows.
    const auto answer = [](const QString& typed, bool ok) {
        // Opening the dialog blocks the caller, so the answer is queued first and runs in the
        // dialog's own event loop. The values are captured by copy because the timer fires after
        // this function has returned.
        QTimer::singleShot(0, [typed, ok] {
            auto* dialog = qobject_cast<TChooseDBForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QComboBox*>("ComboBox1")->setEditText(typed);
            ok ? dialog->BitBtnOKClick() : dialog->BitBtnCancelClick();
        });
    };
    // Cancelling must leave the current database open even though a valid path had been typed.
    answer(QString::fromStdString(other), false);
    form->MenuItem("MenuDBauswahlClick")->trigger();
    EXPECT_EQ(form->DbPath(), home.Path());

    answer(QString::fromStdString(other), true);
    // The tool button has to lead to the same command as the menu item used above.
    form->ToolButtonAction("MenuDBauswahlClick")->trigger();
    EXPECT_EQ(form->DbPath(), other + "/");
    EXPECT_TRUE(FileExists(other + "/kalender.db"));
    // The chosen folder joins the stored list of locations. The list and the start directory are
    // separate settings.
    EXPECT_TRUE(ReadDbLocations(Ini()).contains(QString::fromStdString(other)));
    // "-" is the fallback for an absent key, so getting it back shows that the switch did not
    // write db_path.
    EXPECT_EQ(Ini().ReadString("Defaults", "db_path", "-"), "-") << "the start directory stays as it was";
}
