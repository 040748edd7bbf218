/*
 * Checks the search through the notes, the list of earlier search terms and its storage in the ini
 * file. PushSearchTerm changes a QStringList in place; WriteSearchState then writes that list
 * together with the last term, and the two are read back by separate calls. The limit of 25
 * entries holds for pushing as well as for reading.
 */
#include "notes/NotesSearch.h"
#include "platform/IniFile.h"
#include "support/CoreTestDir.h"

#include <gtest/gtest.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

TEST(NotesSearch, FindsWithoutRegardToCaseInTheTextItself) {
    struct Case {
        const char* text;
        const char* term;
        qsizetype from;
        qsizetype start;
    };
    // from is where the search begins and start the expected position, -1 for no hit. From 1, the
    // Müller at 0 is passed over and the one at 8 is found. An empty term finds nothing, and
    // beginning at or behind the end is allowed.
    const Case cases[] = {
        {"Termin bei müller", "MÜLLER", 0, 11},
        {"Müller, MÜLLER", "müller", 1, 8},
        // "İ" lower-cases to two characters: positions in a lower-cased copy
        // would lie one character behind per "İ".
        {"İİİ zahnarzt", "ZAHNARZT", 0, 4},
        {"İstanbul", "i̇stanbul", 0, -1},
        {"abc", "d", 0, -1},
        {"abc", "", 0, -1},
        {"abc", "c", 3, -1},
        {"abc", "a", 99, -1},
    };
    for (const Case& c : cases) {
        const NotesHit hit = FindInNotes(QString::fromUtf8(c.text), QString::fromUtf8(c.term), c.from);
        EXPECT_EQ(hit.start, c.start) << c.text << " / " << c.term;
        if (hit.Found()) {
            EXPECT_EQ(hit.length, QString::fromUtf8(c.term).size());
        }
    }
}

TEST(NotesSearchHistory, NewTermsGoOnTopAndTheOldestFallsOut) {
    QStringList history = {"a", "b", "c", "d", "Zahnarzt", "f"};
    // A term already in the list is moved, not added twice: six entries stay six. The next push
    // differs in case and makes seven.
    PushSearchTerm(history, "Zahnarzt");
    EXPECT_EQ(history, QStringList({"Zahnarzt", "a", "b", "c", "d", "f"}));
    PushSearchTerm(history, "zahnarzt"); // another case is another term
    EXPECT_EQ(history.first(), "zahnarzt");
    EXPECT_EQ(history.size(), 7);

    history.clear();
    for (int i = 1; i <= 26; ++i) {
        PushSearchTerm(history, QStringLiteral("Begriff %1").arg(i));
    }
    EXPECT_EQ(history.size(), 25);
    EXPECT_EQ(history.first(), "Begriff 26");
    EXPECT_EQ(history.last(), "Begriff 2");
}

class NotesSearchFile : public ::testing::Test {
protected:
    QString Path() const { return QString::fromStdString(dir.File("Mirvalo.ini")); }
    TestDir dir;
};

TEST_F(NotesSearchFile, EntriesAreWrittenInQuotesOnceAndReadBack) {
    TIniFile ini(Path());
    WriteSearchState(ini, "Zahnarzt", {"Zahnarzt"});
    EXPECT_EQ(ReadFile(dir.File("Mirvalo.ini")),
              "[NotizenSuche]\nLetzteSuche=Zahnarzt\n\n[NotizenSuchHistory]\nHISTORY1=\"Zahnarzt\"\n");

    const QStringList entries = {" Blanks around ", "\"in quotes\"", "a\"b", QString(10000, u'x'), "ß"};
    WriteSearchState(ini, " Blanks around ", entries);
    const TIniFile again(Path());
    // Blanks at the ends and an entry's own quotes must survive the quoting.
    EXPECT_EQ(ReadSearchHistory(again), entries);
    EXPECT_EQ(ReadLastSearch(again), " Blanks around ");
}

TEST_F(NotesSearchFile, OnlyTheFirst25KeysAreReadAndStaleKeysGo) {
    {
        TIniFile ini(Path());
        ini.BeginUpdate();
        for (int i = 1; i <= 30; ++i) {
            ini.WriteQuotedString("NotizenSuchHistory", QStringLiteral("HISTORY%1").arg(i), QString::number(i));
        }
        ini.WriteString("NotizenSuchHistory", "HISTORY3", ""); // an empty entry is no term
        ini.EndUpdate();
    }
    TIniFile ini(Path());
    QStringList history = ReadSearchHistory(ini);
    // Of the 30 keys 25 are read, and the empty HISTORY3 drops out. Pushing neu fills the list to
    // 25 again, and writing it removes HISTORY26 to HISTORY30.
    EXPECT_EQ(history.size(), 24);
    EXPECT_EQ(history.first(), "1");
    EXPECT_EQ(history.last(), "25");
    PushSearchTerm(history, "neu");
    WriteSearchState(ini, "neu", history);
    const QStringList keys = TIniFile(Path()).ReadSection("NotizenSuchHistory");
    EXPECT_EQ(keys.size(), 25);
    EXPECT_EQ(keys.last(), "HISTORY25");
    EXPECT_EQ(TIniFile(Path()).ReadString("NotizenSuchHistory", "HISTORY1", ""), "neu");
}

} // namespace
