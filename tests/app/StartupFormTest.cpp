// Start failures reach the user as German messages and end the program cleanly.
#include "app/AppFixture.h"
#include "app/MainForm.h"

#include <QDir>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

using StartFailures = ProgramTest;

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
        qputenv("MIRVALO_HOME", QByteArray::fromStdString(dir.Path()));
        ResetProgramFolder();
        c.prepare(dir);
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

TEST_F(StartFailures, AnEmptyDatabasePathMeansTheProgramFolder) {
    Ini().WriteString("Defaults", "db_path", "");
    TMainForm form;
    ASSERT_FALSE(form.ConnectFailed());
    EXPECT_EQ(form.DbPath(), home.Path());
    EXPECT_TRUE(FileExists(home.File("kalender.db")));
}

} // namespace
