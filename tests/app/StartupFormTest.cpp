// Start failures reach the user as German messages and end the program cleanly.
#include "app/AppFixture.h"
#include "app/MainForm.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

using StartFailures = ProgramTest;

// Each case gets a folder of its own, spoils it, and then starts the program in it. The form must
// survive its constructor and report the failure through ConnectFailed().
TEST_F(StartFailures, FileErrorsOfTheStartAreToldAndNothingIsWritten) {
    struct Case {
        const char* what;
        std::function<void(const TestDir&)> prepare;
    };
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
        // The order matters: the variable names the new folder, the reset drops the one used so
        // far, and only then may the settings be prepared and the form built.
        qputenv("MIRVALO_HOME", QByteArray::fromStdString(dir.Path()));
        ResetProgramFolder();
        c.prepare(dir);
        // Queued before the form is built, because the message appears inside its constructor.
        dialogs.Answer(mrAbort);
        {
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
    QTimer answer;
    // The constructor blocks while it waits for the folder, so the click has to come from its own
    // event loop. An interval of 0 fires on every pass and finds the wait window once it is
    // visible.
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "DbWaitForm" && w->isVisible()) {
                // The label is read before the click, which ends the window.
                shown = w->findChild<QLabel*>("LabelPfad")->text();
                w->findChild<QPushButton*>("BitBtnAbbrechen")->click();
            }
        }
    });
    answer.start();
    dialogs.Answer(mrAbort);
    const std::int64_t start = Clock::TickCount();
    {
        TMainForm form;
        EXPECT_TRUE(form.ConnectFailed());
        EXPECT_EQ(dialogs.Last().text, "Leider klappt der Datenbank-Connect nicht!");
    }
    // The path is shown with a closing slash although the setting has none.
    EXPECT_EQ(shown, QString::fromStdString("Warte auf das Datenbank-Verzeichnis:\n" + missing + "/"));
    EXPECT_LT(Clock::TickCount() - start, 60000); // stopped before the minute was over
}

TEST_F(StartFailures, AnEmptyDatabasePathMeansTheProgramFolder) {
    // An empty path is no error: the database is created next to the settings file.
    Ini().WriteString("Defaults", "db_path", "");
    TMainForm form;
    ASSERT_FALSE(form.ConnectFailed());
    EXPECT_EQ(form.DbPath(), home.Path());
    EXPECT_TRUE(FileExists(home.File("kalender.db")));
}

} // namespace
