/*
 * Checks how notes travel between bytes on disk and text in the editor, plain or enciphered, and
 * how the ini entries keep pace with the file. The text and access tests work on values alone; the
 * disk tests put a notes file and an ini file into one test folder. The check value ties the two
 * together: it is stored with enciphered notes, decides whether a password may open them, and has
 * to change along with the file.
 */
#include "notes/NotesFile.h"
#include "notes/NotesSettings.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "store/Cipher.h"
#include "support/CoreTestDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <random>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

TEST(NotesFileText, PlainBytesReadAsTheEditorShowsThem) {
    struct Case {
        const char* name;
        std::string bytes;
        QString text;
    };
    // CR LF, CR and LF each become one line feed, so two CRs in a row give an empty line. One
    // invalid sequence sends the whole text to Windows-1252, where 0x80 is € and a lone 0xC3 is Ã.
    // The NUL case passes its length, as a plain literal would end at the NUL.
    const Case cases[] = {
        {"utf-8 with CR LF", "Zahnarzt M\xC3\xBCller\r\n\r\n\xE2\x82\xAC 20\r\n",
         QString::fromUtf8("Zahnarzt Müller\n\n€ 20\n")},
        {"invalid utf-8 reads as Windows-1252", "M\xFCller \x80 \x9F\r\n", QString::fromUtf8("Müller € Ÿ\n")},
        {"a cut-off sequence at the end", "ab\xC3", QString::fromUtf8("abÃ")},
        {"CR-only lines", "eins\rzwei\r\rdrei", QStringLiteral("eins\nzwei\n\ndrei")},
        {"LF-only lines", "eins\nzwei", QStringLiteral("eins\nzwei")},
        {"NUL bytes stay", std::string("a\0b\r\n", 5), QString(QStringLiteral("a")) + QChar(0) + u'b' + u'\n'},
        {"a byte order mark stays", "\xEF\xBB\xBFx", QString(QChar(0xFEFF)) + u'x'},
        {"empty", "", QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlainNotesText(c.bytes), c.text) << c.name;
    }
}

TEST(NotesFileText, PlainSaveIsUtf8WithCrLfAndLosesNothing) {
    EXPECT_EQ(PlainNotesBytes(QString::fromUtf8("Zeile 1 ü\nZeile 2 \u4E2D\n")),
              "Zeile 1 \xC3\xBC\r\nZeile 2 \xE4\xB8\xAD\r\n");
    // Any bytes at all: what is read and written again reads back the same.
    std::mt19937 random(7);
    // The fixed seed gives the same bytes on each run. Such a mix is not valid UTF-8, so it is
    // read as Windows-1252.
    std::string bytes(200000, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random() % 256);
    }
    const QString text = PlainNotesText(bytes);
    EXPECT_FALSE(text.contains(u'\r'));
    // Windows-1252 leaves a few byte values undefined. Reading them all as the replacement
    // character would make them indistinguishable, and a save would lose them.
    EXPECT_FALSE(text.contains(QChar(QChar::ReplacementCharacter)));
    // Only the text has to match. The bytes may differ, since a lone CR is saved as CR LF and 0xFC
    // as two UTF-8 bytes.
    EXPECT_EQ(PlainNotesText(PlainNotesBytes(text)), text);
}

TEST(NotesFileText, EncipheredNotesAreOneLineOfSymbols) {
    const QString text = QString::fromUtf8("Geheimnis: Müller €\n\nzweite Zeile   ");
    const std::string line = EncipherNotes(text, "sesam");
    EXPECT_EQ(line.size() % 4, 0u);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    // The line breaks are CR LF inside the cipher text, as the other platform wrote them.
    EXPECT_EQ(DecipherText(line, "sesam"), "Geheimnis: M\xFCller \x80\r\n\r\nzweite Zeile   ");
    EXPECT_EQ(DecipherNotes(line, "sesam"), text);
    EXPECT_EQ(DecipherNotes(line + "\r\n", "sesam"), text); // a line break after it does no harm
    // A wrong password raises no error, it just gives other text, so the result alone cannot show
    // whether the password was right.
    EXPECT_NE(DecipherNotes(line, "other"), text);
    EXPECT_EQ(DecipherNotes("", "sesam"), QString());
}

TEST(NotesFileText, WhatSurvivesEnciphering) {
    // The euro sign, the dash and the German quotes lie outside Latin-1 but have a place in
    // Windows-1252; U+0100 has none.
    EXPECT_TRUE(NotesFitCp1252(QString::fromUtf8("Grüße, 20 € – „so“\n\t")));
    EXPECT_FALSE(NotesFitCp1252(QString::fromUtf8("Tokyo \u6771\u4EAC")));
    EXPECT_FALSE(NotesFitCp1252(QString::fromUtf8("\U0001F600")));
    EXPECT_FALSE(NotesFitCp1252(QString(QChar(0x0100))));
}

TEST(NotesFileAccess, ThePasswordMustOpenTheNotes) {
    // The arguments are the cipher flag, the stored check value and the password. Without the flag
    // the other two are ignored. With it, a stored value must match the password, and an empty
    // password does not open the notes.
    const std::string alt = CheckValue("alt");
    EXPECT_EQ(NotesAccessFor(false, "", ""), NotesAccess::Plain);
    EXPECT_EQ(NotesAccessFor(false, alt, "neu"), NotesAccess::Plain);
    EXPECT_EQ(NotesAccessFor(true, alt, "alt"), NotesAccess::Enciphered);
    EXPECT_EQ(NotesAccessFor(true, "", "alt"), NotesAccess::Enciphered); // written before the check value: trusted
    EXPECT_EQ(NotesAccessFor(true, alt, "neu"), NotesAccess::Locked);
    EXPECT_EQ(NotesAccessFor(true, alt, ""), NotesAccess::Locked);
    EXPECT_EQ(NotesAccessFor(true, std::string(10000, 'x'), "alt"), NotesAccess::Locked);
}

class NotesFileOnDisk : public ::testing::Test {
protected:
    std::string Notes() const { return dir.File("Notizen.db"); }
    // Builds a new TIniFile each time, so a check through Ini() sees what has reached the disk,
    // not what another object holds in memory.
    TIniFile Ini() const { return TIniFile(QString::fromStdString(dir.File("Mirvalo.ini"))); }
    TestDir dir;
};

TEST_F(NotesFileOnDisk, WritingReplacesTheFileWhole) {
    WriteNotesFile(Notes(), "neu\r\n");
    EXPECT_EQ(ReadFile(Notes()), "neu\r\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Notes() + ".part")));
    std::string bytes;
    EXPECT_TRUE(ReadNotesFile(Notes(), bytes));
    EXPECT_EQ(bytes, "neu\r\n");
    // bytes still holds the earlier notes here. A missing file must empty it, so that old text is
    // not taken for its content.
    EXPECT_FALSE(ReadNotesFile(dir.File("fehlt.db"), bytes));
    EXPECT_EQ(bytes, "");

    // The part file cannot be made: the error, and the old notes are whole.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(Notes() + ".part")));
    EXPECT_THROW(WriteNotesFile(Notes(), "kaputt"), FileError);
    EXPECT_EQ(ReadFile(Notes()), "neu\r\n");
}

TEST_F(NotesFileOnDisk, TheFormIsWrittenWithTheCheckValue) {
    TIniFile ini = Ini();
    WriteNotesForm(ini, true, "sesam");
    EXPECT_TRUE(Ini().ReadBool("Notizen", "Encrypt", false));
    EXPECT_EQ(ReadNotesSecret(Ini()), CheckValue("sesam"));
    WriteNotesForm(ini, false, "sesam");
    EXPECT_EQ(Ini().ReadString("Notizen", "Encrypt", "?"), "0");
    EXPECT_FALSE(Ini().ValueExists("Notizen", "Secret"));
}

TEST_F(NotesFileOnDisk, ReencipheringFollowsThePassword) {
    const QString text = QString::fromUtf8("Konto 1234\nPIN für Müller");
    const auto start = [&](const std::string& password) {
        WriteNotesFile(Notes(), EncipherNotes(text, password));
        TIniFile ini = Ini();
        WriteNotesForm(ini, true, password);
    };

    start("alt");
    // The settings are read afresh for every step, as the password change does.
    const auto reencipher = [&](const std::string& from, const std::string& to) {
        TIniFile ini = Ini();
        return ReencipherNotesFile(Notes(), ini, from, to);
    };
    NotesReencipherResult r = reencipher("alt", "neu");
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(DecipherNotes(ReadFile(Notes()), "neu"), text);
    EXPECT_EQ(NotesAccessFor(true, ReadNotesSecret(Ini()), "neu"), NotesAccess::Enciphered);

    // Removed: plain UTF-8, and the settings say so.
    r = reencipher("neu", "");
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(ReadFile(Notes()), "Konto 1234\r\nPIN f\xC3\xBCr M\xC3\xBCller");
    EXPECT_FALSE(Ini().ReadBool("Notizen", "Encrypt", true));
    EXPECT_FALSE(Ini().ValueExists("Notizen", "Secret"));

    // Plain notes and notes of another password stay as they are.
    const std::string plain = ReadFile(Notes());
    r = reencipher("neu", "drittes");
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(ReadFile(Notes()), plain);
    start("anderes");
    const std::string other = ReadFile(Notes());
    // The stored check value belongs to anderes, not alt. Enciphering again from a wrong reading
    // would destroy the notes, so file and settings are both left alone.
    r = reencipher("alt", "neu");
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(ReadFile(Notes()), other);
    EXPECT_EQ(ReadNotesSecret(Ini()), CheckValue("anderes"));

    // No notes file yet: only the settings follow.
    QFile::remove(QString::fromStdString(Notes()));
    r = reencipher("anderes", "neu");
    // changed is true even without a file, because the check value has moved to neu.
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Notes())));
    EXPECT_EQ(ReadNotesSecret(Ini()), CheckValue("neu"));
}

TEST_F(NotesFileOnDisk, AFailedReencipheringChangesNothing) {
    const QString text = QStringLiteral("geheim");
    WriteNotesFile(Notes(), EncipherNotes(text, "alt"));
    TIniFile ini = Ini();
    WriteNotesForm(ini, true, "alt");
    const std::string before = ReadFile(Notes());
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(Notes() + ".part")));
    TIniFile fresh = Ini();
    const NotesReencipherResult r = ReencipherNotesFile(Notes(), fresh, "alt", "neu");
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(ReadFile(Notes()), before);
    // The check value must stay with the file. If it moved to neu while the cipher text was still
    // made with alt, alt would be refused and neu would read nonsense.
    EXPECT_EQ(ReadNotesSecret(Ini()), CheckValue("alt"));
}

TEST_F(NotesFileOnDisk, HostileSettingsReadAsDefaults) {
    NotesWindowSettings design;
    design.left = 100;
    design.top = 220;
    design.width = 700;
    design.height = 500;
    for (const QString& bad : {QStringLiteral("-5"), QStringLiteral("-99999"), QStringLiteral("99999999999"),
                               QStringLiteral("abc"), QStringLiteral(""), QString(10000, u'9')}) {
        TIniFile ini = Ini();
        ini.BeginUpdate();
        for (const char* key : {"FontSize", "FontStyle", "FontColor", "Left", "Width", "Height"}) {
            ini.WriteString("Notizen", key, bad);
        }
        // Top gets an unreadable value in the -5 round too, so 220 is expected every time, while
        // Left keeps its -5.
        ini.WriteString("Notizen", "Top", bad == "-5" ? QString(10000, u'-') : bad);
        ini.WriteString("Notizen", "FontName", QString(10000, u'x'));
        ini.EndUpdate();
        const NotesWindowSettings s = ReadNotesSettings(Ini(), design);
        const std::string name = bad.left(12).toStdString();
        EXPECT_EQ(s.font.name, "Courier New") << name;
        EXPECT_EQ(s.font.size, 12) << name;
        EXPECT_EQ(s.font.style, 0) << name;
        EXPECT_EQ(s.font.color, 0) << name;
        EXPECT_EQ(s.top, 220) << name;
        EXPECT_EQ(s.left, bad == "-5" ? -5 : 100) << name; // a frame just off the left edge is a place
        EXPECT_EQ(s.width, 700) << name;
        EXPECT_EQ(s.height, 500) << name;
    }
    const NotesWindowSettings first =
        ReadNotesSettings(TIniFile(QString::fromStdString(dir.File("keine.ini"))), design);
    EXPECT_EQ(first.font.name, "Courier New");
    EXPECT_EQ(first.font.size, 12);
    EXPECT_FALSE(first.encrypt);
    EXPECT_FALSE(first.wrap);
}

TEST(NotesFont, TheWindowsNameStaysWhenItsStandInIsChosen) {
    EXPECT_EQ(FontNameToStore("Courier New", "Liberation Mono", "Liberation Mono"), "Courier New");
    EXPECT_EQ(FontNameToStore("Courier New", "DejaVu Sans Mono", "Liberation Mono"), "DejaVu Sans Mono");
    EXPECT_EQ(FontNameToStore("DejaVu Sans Mono", "DejaVu Sans Mono", "DejaVu Sans Mono"), "DejaVu Sans Mono");
}

} // namespace
