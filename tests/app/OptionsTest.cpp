/*
 * Follows option values from the ini file to the running settings and back. Reading yields dialog
 * text, with the settings in force filling in for missing or unusable entries. Normalising
 * compares the typed text with the text the dialog opened with. The result is then written to the
 * ini file or applied to TProgramSettings, where counts are numbers and the user name is
 * single-byte text. The path test also depends on the process-wide MIRVALO_HOME, so it sets and
 * clears that variable itself.
 */
#include "app/Options.h"
#include "platform/Paths.h"
#include "support/CoreTestDir.h"

#include <gtest/gtest.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// The reminder and month counts stay at the defaults of TProgramSettings. The first two tests rely
// on this, as their expected 2, 3 and 1 come from there and not from the ini file.
TProgramSettings Running() {
    TProgramSettings s;
    s.Save_Path = "/home/anna/Mirvalo/DB_SAVE/";
    s.PrintFileName = "/home/anna/Schreibtisch/Print.txt";
    s.user_name = "Anna M\xfcller"; // Windows-1252
    return s;
}

} // namespace

// Keys the file lacks show the values in force (the start defaults 2/3/1/3/1/2),
// so OK on an untouched dialog changes nothing the program does.
TEST(Options, AMissingFileShowsTheValuesInForceAndOkWritesThemInOrder) {
    TestDir dir;
    TIniFile ini(QString::fromStdString(dir.File("Mirvalo.ini")));
    // The database path is passed separately because it is not taken from the settings argument.
    // No ini file exists yet, so each value here is a fallback.
    const OptionValues v = ReadOptionValues(ini, Running(), "/daten/kalender/");
    EXPECT_EQ(v.db_path, "/daten/kalender/");
    EXPECT_TRUE(v.start_kalender);
    EXPECT_EQ(v.month_count_start, "2");
    EXPECT_FALSE(v.start_reminder);
    EXPECT_EQ(v.remind_vor, "3");
    EXPECT_EQ(v.remind_nach, "1");
    EXPECT_TRUE(v.besondremind);
    EXPECT_EQ(v.besond_remind_vor, "3");
    EXPECT_EQ(v.besond_remind_nach, "1");
    EXPECT_FALSE(v.Encrypt_Default);
    EXPECT_EQ(v.Save_Path, "/home/anna/Mirvalo/DB_SAVE/");
    EXPECT_EQ(v.PrintFileName, "/home/anna/Schreibtisch/Print.txt");
    EXPECT_EQ(v.month_count, "2");
    EXPECT_EQ(v.user_name, QString::fromUtf8("Anna Müller"));

    // Passing v as both typed and opened values plays the part of OK on an untouched dialog. The
    // exact text comparison below fixes section order, key order, blank lines and the 1/0 form of
    // booleans.
    WriteOptionValues(ini, NormalizedOptionValues(v, v));
    EXPECT_EQ(ReadFile(dir.File("Mirvalo.ini")), "[Defaults]\n"
                                                 "db_path=/daten/kalender/\n"
                                                 "start_kalender=1\n"
                                                 "month_count_start=2\n"
                                                 "remind_vor=3\n"
                                                 "remind_nach=1\n"
                                                 "start_reminder=0\n"
                                                 "month_count=2\n"
                                                 "user_name=Anna Müller\n"
                                                 "\n[BesondReminder]\n"
                                                 "besondremind=1\n"
                                                 "besond_remind_vor=3\n"
                                                 "besond_remind_nach=1\n"
                                                 "\n[Safety]\n"
                                                 "Encrypt_Default=0\n"
                                                 "Save_Path=/home/anna/Mirvalo/DB_SAVE/\n"
                                                 "\n[Printer]\n"
                                                 "PrintFileName=/home/anna/Schreibtisch/Print.txt\n");
}

TEST(Options, HostileStoredValuesShowDefaultsOrCleanText) {
    TestDir dir;
    const std::string file = dir.File("Mirvalo.ini");
    // Each entry takes a different route: -4, a number too large for 32 bits and abc are dropped
    // for the value in force, and so is 12 for month_count, although it is a plain number. By
    // contrast 0999 and the padded 7 are usable and come back as 999 and 7.
    WriteFile(file, "[Defaults]\nmonth_count_start=-4\nremind_vor=99999999999\nremind_nach=abc\n"
                    "month_count=12\nuser_name=" +
                        std::string(10000, 'x') +
                        "\n[BesondReminder]\nbesond_remind_vor=0999\n"
                        "besond_remind_nach= 7 \n");
    const TIniFile ini(QString::fromStdString(file));
    const OptionValues v = ReadOptionValues(ini, Running(), "/daten/");
    EXPECT_EQ(v.month_count_start, "2");
    EXPECT_EQ(v.remind_vor, "3");
    EXPECT_EQ(v.remind_nach, "1");
    EXPECT_EQ(v.month_count, "2");
    EXPECT_EQ(v.besond_remind_vor, "999");
    EXPECT_EQ(v.besond_remind_nach, "7");
    EXPECT_EQ(v.user_name, QString(kUserNameMax, 'x'));
}

TEST(Options, AMissingKeyShowsTheSettingInForceNotAFixedDefault) {
    TestDir dir;
    const TIniFile ini(QString::fromStdString(dir.File("Mirvalo.ini")));
    // Each number set below differs from its default, so a fixed fallback in the reader would
    // fail. The 0 for remind_nach also shows that zero counts as a real setting, not as a missing
    // one.
    TProgramSettings running = Running();
    running.month_count_start = 4;
    running.remind_vor = 7;
    running.remind_nach = 0;
    running.besond_remind_vor = 12;
    running.besond_remind_nach = 6;
    running.month_count = 5;
    const OptionValues v = ReadOptionValues(ini, running, "/daten/");
    EXPECT_EQ(v.month_count_start, "4");
    EXPECT_EQ(v.remind_vor, "7");
    EXPECT_EQ(v.remind_nach, "0");
    EXPECT_EQ(v.besond_remind_vor, "12");
    EXPECT_EQ(v.besond_remind_nach, "6");
    EXPECT_EQ(v.month_count, "5");
}

TEST(Options, OkTakesTheTypedValuesWithTheMendedRules) {
    OptionValues opened;
    opened.month_count_start = "4";
    opened.month_count = "6";
    OptionValues typed = opened;
    typed.month_count_start = ""; // emptied: keeps the old value
    typed.month_count = " ";      // likewise
    typed.remind_vor = "";        // not a number: 0
    typed.remind_nach = "0012";   // written plain
    // The bar is removed before the name is cut to 20 characters: "Josef Maximilian Mül" has
    // exactly 20. Cutting first would count the bar and leave only 19. The ü counts as one
    // character, not as two UTF-8 bytes.
    typed.user_name = QString::fromUtf8("Jo|sef Maximilian Müller-Lüdenscheidt");
    const OptionValues v = NormalizedOptionValues(typed, opened);
    EXPECT_EQ(v.month_count_start, "4");
    EXPECT_EQ(v.month_count, "6");
    EXPECT_EQ(v.remind_vor, "0");
    EXPECT_EQ(v.remind_nach, "12");
    EXPECT_EQ(v.user_name, QString::fromUtf8("Josef Maximilian Mül"));

    TProgramSettings s;
    ApplyOptionValues(s, v);
    EXPECT_EQ(s.month_count, 6);
    EXPECT_EQ(s.remind_vor, 0);
    EXPECT_EQ(s.remind_nach, 12);
    EXPECT_EQ(s.user_name, "Josef Maximilian M\xfcl");

    // The other reminder fields are empty or 0012, so the result 4 can only point to
    // besond_remind_nach. The limit is inclusive: 999 passes and gives 0, 1000 does not.
    typed.besond_remind_nach = "1000";
    EXPECT_EQ(TooManyRemindDays(typed), 4);
    typed.besond_remind_nach = "999";
    EXPECT_EQ(TooManyRemindDays(typed), 0);
}

TEST(Options, PathsTakenFromTheDialogLieBelowTheProgramFolder) {
    TestDir home;
    qputenv("MIRVALO_HOME", QByteArray::fromStdString(home.Path()));
    ResetProgramFolder();
    struct Case {
        const char* savePath;
        const char* printFile;
        std::string backupFolder;
        std::string printFileName;
    };
    // A blank backup folder becomes DB_SAVE, while an empty print file stays empty. Relative paths
    // get the program folder in front, absolute ones stay as typed, and /srv/sicher gains no
    // closing slash at this stage.
    const Case cases[] = {
        {"", "Druck.txt", home.Path() + "DB_SAVE/", home.Path() + "Druck.txt"},
        {"  ", "/tmp/Print.txt", home.Path() + "DB_SAVE/", "/tmp/Print.txt"},
        {"Sicherung/", "a/b.txt", home.Path() + "Sicherung/", home.Path() + "a/b.txt"},
        {"/srv/sicher", "", "/srv/sicher", ""},
    };
    for (const Case& c : cases) {
        OptionValues v;
        v.Save_Path = QString::fromUtf8(c.savePath);
        v.PrintFileName = QString::fromUtf8(c.printFile);
        TProgramSettings s;
        ApplyOptionValues(s, v);
        EXPECT_EQ(s.Save_Path, c.backupFolder) << c.savePath;
        EXPECT_EQ(s.PrintFileName, c.printFileName) << c.printFile;
    }
    // The variable belongs to the whole process, so later tests would otherwise still see this
    // folder. Failed EXPECT checks do not leave the function, so this cleanup still runs after
    // them.
    qunsetenv("MIRVALO_HOME");
    ResetProgramFolder();
}

TEST(Options, PrintFileRuleCountsOnlyTheFileNamesDots) {
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {
        {"/home/anna/Print.txt", true},
        {"/home/anna/PRINT.TXT", true},
        {"/home/anna/.local/share/Mirvalo/Druck.txt", true}, // a dot in a folder name
        {"/home/anna/Druck.2026.txt", false},
        {"/home/anna/Druck.pdf", false},
        {"/home/anna/Druck", false},
        {"/home/anna/.txt", false},
    };
    // The name must have text before its single dot, so .txt alone is refused, as is
    // Druck.2026.txt with two dots. The ending is compared without regard to case.
    for (const auto& c : cases) {
        EXPECT_EQ(PrintFileNameAccepted(QString::fromUtf8(c.path)), c.accepted) << c.path;
    }
}
