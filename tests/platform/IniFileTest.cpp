/*
 * Drives TIniFile against real files: a test plants raw bytes or writes through the class, then
 * compares the values read back or the exact bytes on disk. Since a write reaches the disk within
 * the call, several tests open a second TIniFile on the same path, which has to get its answers
 * from the file and not from the first object's memory. Later tests cover what a write must leave
 * alone: foreign lines, text in an older encoding, and the whole old file when the write fails.
 */
#include "platform/IniFile.h"
#include "platform/FileError.h"
#include "support/CoreTestDir.h"

#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace mirvalo;
using mirvalo::test::ReadFile;
using mirvalo::test::WriteFile;

// gtest constructs a new fixture object for each test, so dir is not shared and no test finds an
// ini file left by another.
class IniFileTest : public ::testing::Test {
protected:
    test::TestDir dir;
    QString Path() const { return QString::fromStdString(dir.File("Mirvalo.ini")); }
};

TEST_F(IniFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("Defaults", "db_path", "x"), "x");
    EXPECT_FALSE(ini.SectionExists("Defaults"));
    ini.WriteInteger("Defaults", "mainwidth", 800);
    EXPECT_EQ(ReadFile(dir.File("Mirvalo.ini")), "[Defaults]\nmainwidth=800\n");
}

TEST_F(IniFileTest, ValueReadingRules) {
    WriteFile(dir.File("Mirvalo.ini"), "[Defaults]\r\n"
                                       "b0=0\r\nb00=0abc\r\nb1=1\r\nbyes=yes\r\nbempty=\r\n"
                                       "i=42\r\nineg=-7\r\nibad=12a\r\nibig=99999999999\r\n"
                                       "q=\"  spaced  \"\r\nplain = text with = sign \r\n");
    const TIniFile ini(Path());
    struct BoolCase {
        const char* key;
        bool def;
        bool expected;
    };
    // 0abc counts as false just like 0, although the default is true; 1 and yes give true against
    // a default of false, so there the value decides.
    for (const BoolCase& c :
         {BoolCase{"b0", true, false}, BoolCase{"b00", true, false}, BoolCase{"b1", false, true},
          BoolCase{"byes", false, true}, BoolCase{"bempty", true, true}, BoolCase{"missing", true, true}}) {
        EXPECT_EQ(ini.ReadBool("defaults", c.key, c.def), c.expected) << c.key;
    }
    EXPECT_EQ(ini.ReadInteger("Defaults", "i", 0), 42);
    EXPECT_EQ(ini.ReadInteger("Defaults", "ineg", 0), -7);
    // A number is taken whole or not at all: 12a gives the default 1000, not 12. 99999999999 is
    // above the 32-bit maximum 2147483647, so ReadInteger gives the default 5 instead of a clipped
    // value, while ReadInt64 can hold it.
    EXPECT_EQ(ini.ReadInteger("Defaults", "ibad", 1000), 1000);
    EXPECT_EQ(ini.ReadInteger("Defaults", "ibig", 5), 5);
    EXPECT_EQ(ini.ReadInt64("Defaults", "ibig", 5), 99999999999LL);
    // Quotes are stripped and protect the blanks inside them; an unquoted value loses its outer
    // blanks. The line is split at its first =, so later ones belong to the value.
    EXPECT_EQ(ini.ReadString("DEFAULTS", "Q", ""), "  spaced  ");
    EXPECT_EQ(ini.ReadString("Defaults", "plain", ""), "text with = sign");
}

TEST_F(IniFileTest, OrderSectionOperationsAndCaseInsensitiveNames) {
    TIniFile ini(Path());
    ini.WriteString("DB_locations", "loc1", "/a");
    ini.WriteString("DB_locations", "loc2", "/b");
    ini.WriteString("Defaults", "zeta", "1");
    ini.WriteString("Defaults", "alpha", "2");
    ini.WriteString("defaults", "ZETA", "3"); // same key, keeps its place
    EXPECT_EQ(ini.ReadSections(), QStringList({"DB_locations", "Defaults"}));
    EXPECT_EQ(ini.ReadSection("Defaults"), QStringList({"zeta", "alpha"}));
    EXPECT_EQ(ini.ReadSectionValues("Defaults"), QStringList({"zeta=3", "alpha=2"}));
    ini.DeleteKey("Defaults", "Zeta");
    EXPECT_FALSE(ini.ValueExists("Defaults", "zeta"));
    ini.EraseSection("db_locations");
    EXPECT_FALSE(ini.SectionExists("DB_locations"));

    const TIniFile again(Path()); // every write is on disk at once
    EXPECT_EQ(again.ReadSections(), QStringList({"Defaults"}));
    EXPECT_EQ(again.ReadSectionValues("Defaults"), QStringList({"alpha=2"}));
}

TEST_F(IniFileTest, ValuesRoundTripWithSpacesQuotesAndNonAsciiPaths) {
    const std::string sub = dir.File("Ordner äöü");
    QDir().mkpath(QString::fromStdString(sub));
    const QString path = QString::fromStdString(sub + "/Mirvalo.ini");
    // Outer blanks would be trimmed on reading and a value with its own quotes would lose them, so
    // the writer has to protect both. The empty string must come back empty and not as the default
    // "missing".
    const QStringList values = {"/home/jürgen/Kalender ß/", "  leading", "trailing  ", "\"quoted\"", "", "a=b;c"};
    {
        TIniFile ini(path);
        for (int i = 0; i < values.size(); ++i) {
            ini.WriteString("Sektion", QStringLiteral("k%1").arg(i), values[i]);
        }
        ini.WriteInt64("Sektion", "big", 1LL << 40);
        ini.WriteBool("Sektion", "flag", false);
    }
    const TIniFile ini(path);
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(ini.ReadString("Sektion", QStringLiteral("k%1").arg(i), "missing"), values[i]) << i;
    }
    EXPECT_EQ(ini.ReadInt64("Sektion", "big", 0), 1LL << 40);
    // The default is the opposite of what was written, so false can only have come from the file.
    EXPECT_FALSE(ini.ReadBool("Sektion", "flag", true));
}

TEST_F(IniFileTest, CommentsAndForeignLinesSurviveAWrite) {
    WriteFile(dir.File("Mirvalo.ini"), "; kept\n[A]\n; inside\nx=1\n");
    TIniFile ini(Path());
    ini.WriteString("A", "y", "2");
    EXPECT_EQ(ReadFile(dir.File("Mirvalo.ini")), "; kept\n[A]\n; inside\nx=1\ny=2\n");
}

TEST_F(IniFileTest, HostileValuesAndNamesAreRefusedOrReadBackAsWritten) {
    TIniFile ini(Path());
    ini.WriteString("Printer", "PrintFileName", "/tmp/Print.txt");
    const std::string before = ReadFile(dir.File("Mirvalo.ini"));
    // Values that would split into further keys, names the reader would take for
    // something else: refused, the file stays as it was.
    const QStringList badValues = {"a\nPrintFileName=/etc/passwd", "a\r\nb", "zeile\r", QString(QChar(0x2028))};
    // The first value would put a second PrintFileName line into the file if its line feed were
    // written as it is. Writable must give the same verdict without throwing.
    for (const QString& value : badValues) {
        EXPECT_THROW(ini.WriteString("Printer", "x", value), FileError) << value.toStdString();
        EXPECT_FALSE(TIniFile::Writable("Printer", "x", value));
    }
    // Each key would read back as something else: a=b splits into key a, # and ; start a comment,
    // outer blanks are trimmed, [x] is a section header.
    const QStringList badKeys = {"", "a=b", "#x", ";x", " x", "x ", "[x]", "x\ny"};
    for (const QString& key : badKeys) {
        EXPECT_THROW(ini.WriteString("Printer", key, "1"), FileError) << key.toStdString();
    }
    EXPECT_THROW(ini.WriteString(" Printer", "x", "1"), FileError);
    EXPECT_THROW(ini.WriteString("Pri\nnter", "x", "1"), FileError);
    EXPECT_EQ(ReadFile(dir.File("Mirvalo.ini")), before);

    // These look like syntax but are harmless after the =, as long as quotes, blanks and the tab
    // are kept. The section name has a ] inside and must also come back whole.
    const QStringList goodValues = {"=x", "\"", "\"\"", " \" ", "a;b#c", "[Safety]", "\t", "ß€\x7f", "x]"};
    for (int i = 0; i < goodValues.size(); ++i) {
        ini.WriteString("Sek]tion", QStringLiteral("k%1 a.b").arg(i), goodValues[i]);
    }
    const TIniFile again(Path());
    for (int i = 0; i < goodValues.size(); ++i) {
        EXPECT_EQ(again.ReadString("Sek]tion", QStringLiteral("k%1 a.b").arg(i), "missing"), goodValues[i]) << i;
    }
    EXPECT_EQ(again.ReadSections(), QStringList({"Printer", "Sek]tion"}));
}

TEST_F(IniFileTest, ALineWithoutKeyStaysALineAndNeverBecomesAKey) {
    WriteFile(dir.File("Mirvalo.ini"), "[Printer]\n=PrintFileName=/etc/passwd\n = x\n");
    TIniFile ini(Path());
    EXPECT_FALSE(ini.ValueExists("Printer", "PrintFileName"));
    // Any write puts the foreign lines back too. If the leading = got lost on the way, the second
    // reader would find PrintFileName as a real key.
    ini.WriteString("Printer", "Other", "1");
    const TIniFile again(Path());
    EXPECT_FALSE(again.ValueExists("Printer", "PrintFileName"));
    EXPECT_EQ(again.ReadSection("Printer"), QStringList({"Other"}));
    EXPECT_EQ(ReadFile(dir.File("Mirvalo.ini")), "[Printer]\n=PrintFileName=/etc/passwd\n = x\nOther=1\n");
}

TEST_F(IniFileTest, AWindows1252FileIsReadAsSuchAndStaysReadable) {
    // The byte FC is ü and 80 is € in Windows-1252; in Latin-1 80 would be a control character, so
    // the € tells the two apart. Neither byte is valid UTF-8 here.
    WriteFile(dir.File("Mirvalo.ini"), "[Defaults]\r\ndb_path=C:\\Daten\\B\xFCro\\\r\nuser_name=J\xFCrgen \x80\r\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("Defaults", "db_path", ""), QString::fromUtf8("C:\\Daten\\Büro\\"));
    ini.WriteInteger("Defaults", "mainwidth", 900);
    const TIniFile again(Path());
    EXPECT_EQ(again.ReadString("Defaults", "db_path", ""), QString::fromUtf8("C:\\Daten\\Büro\\"));
    EXPECT_EQ(again.ReadString("Defaults", "user_name", ""), QString::fromUtf8("Jürgen €"));
    EXPECT_EQ(again.ReadInteger("Defaults", "mainwidth", 0), 900);
    // A UTF-8 file with a byte order mark reads its first section too.
    WriteFile(dir.File("Mirvalo.ini"), "\xEF\xBB\xBF[Defaults]\nuser_name=J\xC3\xBCrgen\n");
    EXPECT_EQ(TIniFile(Path()).ReadString("Defaults", "user_name", ""), QString::fromUtf8("Jürgen"));
}

// A write that fails half-way (the disk full) leaves the old file as it was and
// says so; every file written is for the user alone, whatever the umask.
TEST_F(IniFileTest, AFailedWriteLeavesTheOldFileAndTheFileIsPrivate) {
    WriteFile(dir.File("Mirvalo.ini"), "[Safety]\nPasswd=abc\n");
    ::chmod(dir.File("Mirvalo.ini").c_str(), 0644);
    {
        TIniFile ini(Path());
        ini.WriteString("Defaults", "db_path", "/daten/");
    }
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("Mirvalo.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string before = ReadFile(dir.File("Mirvalo.ini"));

    // By default SIGXFSZ ends the process; ignored, it lets the write over the limit fail with an
    // error that TIniFile can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    // 16 bytes is less than the old content alone, so no complete new file fits. Lowering just the
    // soft limit allows it to be raised again afterwards.
    lim.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &lim);
    bool thrown = false;
    try {
        TIniFile ini(Path());
        ini.WriteString("Defaults", "user_name", "anna");
    } catch (const FileError&) {
        thrown = true;
    }
    // The limit holds for the whole process, so it is lifted before the checks and before other
    // tests write files.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(ReadFile(dir.File("Mirvalo.ini")), before);
    EXPECT_FALSE(QFileInfo::exists(Path() + ".part"));
}
