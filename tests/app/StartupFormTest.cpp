// Start failures reach the user as German messages and end the program cleanly.
#include "app/AppFixture.h"
#include "app/MainForm.h"
#include "platform/Timing.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

using StartFailures = ProgramTest;

TEST_F(StartFailures, FileErrorsOfTheStartAreToldAndNothingIsWritten) {
    struct Case {
        const char* what;
        // Plants the fault in the case's own folder and must run before the form is built, because
        // the start happens in the form's constructor.
        std::function<void(const TestDir&)> prepare;
    };
    // The second case creates a directory named Mirvalo.ini, which cannot be read as a file
    // whatever rights the test runs with.
    const Case cases[] = {
        // A database folder that exists but cannot be written (not even by root).
        {"read-only folder",
         [](const TestDir& home) {
             TIniFile(QString::fromStdString(home.File("Mirvalo.ini"))).WriteString("Defaults", "db_path", "/proc");
         }},
        // A settings file that cannot be read.
        {"unreadable settings",
         [](const TestDir& home) { QDir().mkpath(QString::fromStdString(home.File("Mirvalo.ini"))); }},
    };
    for (const Case& c : cases) {
        TestDir dir;
        qputenv("MIRVALO_HOME", QByteArray::fromStdString(dir.Path()));
        ResetProgramFolder();
        c.prepare(dir);
        // The answer has to be waiting before TMainForm is constructed, since the message appears
        // during construction.
        dialogs.Answer(mrAbort);
        {
            // The form lives in an inner block so that it is destroyed before the check for
            // kalender.db, which then covers its shutdown as well.
            TMainForm form;
            EXPECT_TRUE(form.ConnectFailed()) << c.what;
            const DialogRequest& r = dialogs.Last();
            EXPECT_EQ(r.caption, "Starten von Mirvalo") << c.what;
            EXPECT_TRUE(r.text.startsWith("Mirvalo kann nicht starten:\nDateifehler")) << r.text.toStdString();
            EXPECT_EQ(r.icon, DialogIcon::Error);
        }
        EXPECT_FALSE(FileExists(dir.File("kalender.db"))) << c.what;
    }
}

TEST_F(StartFailures, TheWaitForAMissingDatabaseFolderShowsThePathAndCanBeStopped) {
    const std::string missing = home.Path() + "Netzlaufwerk/Kalender";
    Ini().WriteString("Defaults", "db_path", QString::fromStdString(missing));
    QString shown;
    // The callback runs while the form's constructor is still waiting, so the watch must exist
    // first. The label text is copied out at once, before the click ends the wait.
    const WaitWindowWatch answer([&](QWidget* w) {
        shown = w->findChild<QLabel*>("LabelPfad")->text();
        w->findChild<QPushButton*>("BitBtnAbbrechen")->click();
    });
    dialogs.Answer(mrAbort);
    const std::int64_t start = Clock::TickCount();
    {
        TMainForm form;
        EXPECT_TRUE(form.ConnectFailed());
        EXPECT_EQ(dialogs.Last().text, "Leider klappt der Datenbank-Connect nicht!");
    }
    // The path was stored without a closing slash but is shown with one, so the window names the
    // folder in its completed form.
    EXPECT_EQ(shown, QString::fromStdString("Warte auf das Datenbank-Verzeichnis:\n" + missing + "/"));
    EXPECT_LT(Clock::TickCount() - start, 60000); // stopped before the minute was over
}

TEST_F(StartFailures, RelativePathsOfTheSettingsLieBelowTheProgramFolderWhereverTheProgramStarts) {
    {
        TIniFile ini = Ini();
        ini.WriteString("Defaults", "db_path", "reldb");
        ini.WriteString("Safety", "Save_Path", "sicher");
        ini.WriteString("Printer", "PrintFileName", "druck/Print.txt");
    }
    // A folder reldb is made both here and in the starting folder below. Resolving against the
    // wrong one would therefore still connect, and the two kalender.db checks reveal which was
    // used.
    QDir().mkdir(QString::fromStdString(home.Path() + "reldb"));
    TestDir elsewhere; // the folder the program is started from
    // The current directory belongs to the whole process, so it is remembered here and put back at
    // the end.
    const QString startedIn = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(elsewhere.Path()));
    QDir().mkdir(QStringLiteral("reldb"));
    {
        TMainForm form;
        ASSERT_FALSE(form.ConnectFailed());
        EXPECT_EQ(form.DbPath(), home.Path() + "reldb/");
        // The status panel drops the closing slash that DbPath() carries.
        EXPECT_EQ(form.StatusDbPanel()->text().toStdString(), " DB-Pfad: " + home.Path() + "reldb");
        EXPECT_TRUE(FileExists(home.Path() + "reldb/kalender.db"));
        EXPECT_FALSE(FileExists(elsewhere.Path() + "reldb/kalender.db"));
        EXPECT_EQ(form.Settings().PrintFileName, home.Path() + "druck/Print.txt");
        dialogs.Answer(mrOk);
        form.MenuDBsaveClick();
        EXPECT_TRUE(dialogs.Last().text.contains(QString::fromStdString("im Pfad\n\n" + home.Path() + "sicher/")))
            << dialogs.Last().text.toStdString();
        // The test never creates sicher, so the backup itself must have made it, with exactly four
        // files inside.
        EXPECT_EQ(QDir(QString::fromStdString(home.Path() + "sicher")).entryList(QDir::Files).size(), 4);
        EXPECT_FALSE(DirectoryExists(elsewhere.Path() + "sicher"));
    }
    QDir::setCurrent(startedIn);
}

TEST_F(StartFailures, AnEmptyBackupFolderIsTheDefaultOne) {
    // The key is written with an empty value rather than left out, so this covers an emptied entry
    // and not a missing one.
    Ini().WriteString("Safety", "Save_Path", "");
    TMainForm form;
    ASSERT_FALSE(form.ConnectFailed());
    EXPECT_EQ(form.Settings().Save_Path, home.Path() + "DB_SAVE/");
    dialogs.Answer(mrOk);
    form.MenuDBsaveClick();
    EXPECT_EQ(dialogs.Last().caption, "Hinweis") << dialogs.Last().text.toStdString();
    EXPECT_TRUE(FileExists(home.Path() + "DB_SAVE/kalender.db_261215090000"));
}

TEST_F(StartFailures, TheStartPausesOnlyAfterWaitingForTheDatabaseFolder) {
    const int pause = Timing::Get().openPauseMs;
    {
        const std::int64_t start = Clock::TickCount();
        TMainForm form;
        ASSERT_FALSE(form.ConnectFailed());
        // The pause itself is the upper limit: a start that took it needlessly could not finish in
        // less time.
        EXPECT_LT(Clock::TickCount() - start, pause) << "the folder was there at the first look";
    }
    const std::string late = home.Path() + "Netzlaufwerk";
    Ini().WriteString("Defaults", "db_path", QString::fromStdString(late));
    // The folder is created only once the wait window is up, which guarantees that the first look
    // failed. The watch must be in place before the form is built, or nothing would end the wait
    // early.
    const WaitWindowWatch appear([&](QWidget*) { QDir().mkdir(QString::fromStdString(late)); });
    const std::int64_t start = Clock::TickCount();
    TMainForm form;
    ASSERT_FALSE(form.ConnectFailed());
    // The lower bound adds one polling interval, needed to notice the new folder, and the pause
    // that follows. With 50 ms and 200 ms, for example, the start would have to take at least 250
    // ms.
    EXPECT_GE(Clock::TickCount() - start, Timing::Get().directoryPollMs + pause);
    EXPECT_EQ(form.DbPath(), late + "/");
}

TEST_F(StartFailures, AnEmptyDatabasePathMeansTheProgramFolder) {
    Ini().WriteString("Defaults", "db_path", "");
    TMainForm form;
    ASSERT_FALSE(form.ConnectFailed());
    // The result equals home.Path() exactly, and kalender.db below shows that the database was
    // really created there.
    EXPECT_EQ(form.DbPath(), home.Path());
    EXPECT_TRUE(FileExists(home.File("kalender.db")));
}

} // namespace
