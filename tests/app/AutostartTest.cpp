/*
 * Checks that the reminder's login entry is written, recognised and removed as the option demands.
 * Each test works on a config folder inside its own TestDir, named by XDG_CONFIG_HOME, so the
 * autostart folder of whoever runs the tests is left alone. SetReminderAtLogin answers with an
 * empty string on success and a message on failure; the tests also look at the file itself.
 */
#include "app/Autostart.h"
#include "support/CoreTestDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class Autostart : public ::testing::Test {
protected:
    // The path is joined without a separator and relies on dir.Path() ending in a slash. The
    // config folder is not created here, so switching the option on has to make it.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.Path() + "config")); }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }
    std::string Entry() const { return dir.Path() + "config/autostart/mirvalo-reminder.desktop"; }
    TestDir dir;
};

TEST_F(Autostart, TheEntryAppearsAndDisappearsWithTheOption) {
    EXPECT_EQ(ReminderAutostartFileName(), Entry());
    EXPECT_FALSE(ReminderAtLoginEnabled());
    EXPECT_EQ(SetReminderAtLogin(true, "/opt/Mirvalo/mirvalo"), "");
    EXPECT_TRUE(ReminderAtLoginEnabled());
    const std::string entry = ReadFile(Entry());
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/opt/Mirvalo/mirvalo\" /reminder\n"), std::string::npos);
    // No partly written file may be left beside the entry.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Entry() + ".part")));
    EXPECT_EQ(SetReminderAtLogin(false, "/opt/Mirvalo/mirvalo"), "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Entry())));
    EXPECT_FALSE(ReminderAtLoginEnabled());
    EXPECT_EQ(SetReminderAtLogin(false, "/opt/Mirvalo/mirvalo"), ""); // already off
}

// Two layers of escaping add up. Quoting the argument turns " into \" and the entry's string rules
// double that backslash, giving \\"; a single backslash therefore ends as four. A percent sign is
// doubled because it would start a field code.
TEST_F(Autostart, ProgramPathsAreQuotedForTheExecLine) {
    const struct {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/usr/bin/mirvalo", R"("/usr/bin/mirvalo" /reminder)"},
        {"/home/anna/Meine Programme/mirvalo", R"("/home/anna/Meine Programme/mirvalo" /reminder)"},
        {"/home/a\"b/$x`y`/mirvalo", R"("/home/a\\"b/\\$x\\`y\\`/mirvalo" /reminder)"},
        {"/home/a\\b/100%/mirvalo", R"("/home/a\\\\b/100%%/mirvalo" /reminder)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutostartExec(QString::fromUtf8(c.program)), QString::fromUtf8(c.exec)) << c.program;
    }
}

TEST_F(Autostart, AnEntrySwitchedOffByHandCountsAsOff) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.Path() + "config/autostart")));
    // In both cases the file exists, so its presence alone must not count as switched on.
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        WriteFile(Entry(), std::string("[Desktop Entry]\nType=Application\nExec=mirvalo /reminder\n") + line + "\n");
        EXPECT_FALSE(ReminderAtLoginEnabled()) << line;
    }
    // Switched on again, the program's own entry replaces it.
    EXPECT_EQ(SetReminderAtLogin(true, "/usr/bin/mirvalo"), "");
    EXPECT_TRUE(ReminderAtLoginEnabled());
}

TEST_F(Autostart, AFolderThatCannotBeWrittenGivesAMessageAndChangesNothing) {
    // A plain file where the folder should be: blocks root as well as a user.
    WriteFile(dir.Path() + "config", "kein Ordner");
    const QString message = SetReminderAtLogin(true, "/usr/bin/mirvalo");
    EXPECT_TRUE(message.startsWith("Der Reminder bei der Anmeldung konnte nicht eingerichtet werden:\n"))
        << message.toStdString();
    EXPECT_EQ(ReadFile(dir.Path() + "config"), "kein Ordner");
    // Asking for the state must also cope with a path that leads through a plain file.
    EXPECT_FALSE(ReminderAtLoginEnabled());
}

} // namespace

// A line break in the path would start a second line of the entry, an Exec of
// its own among them: such a path is refused and nothing is written.
TEST_F(Autostart, APathWithALineBreakIsRefused) {
    const QString message = SetReminderAtLogin(true, QStringLiteral("/tmp/x\nExec=/bin/sh -c boese"));
    EXPECT_TRUE(message.contains(QStringLiteral("Zeilenumbruch"))) << message.toStdString();
    // The message alone would not prove that the entry was left unwritten, hence the look at the
    // disk.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(ReminderAutostartFileName())));
}
