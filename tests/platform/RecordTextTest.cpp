/*
 * Checks how text is fitted to the records of the data files: CleanRecordText removes what a
 * record cannot hold, and the memo functions convert between line feeds in memory and CRLF in
 * Windows-1252 on disk.
 */
#include "platform/RecordText.h"
#include "platform/Cp1252.h"

#include <gtest/gtest.h>

using namespace mirvalo;

TEST(RecordText, CleansWhatRecordsCannotHold) {
    struct Case {
        const char16_t* in;
        TextLines lines;
        const char16_t* out;
    };
    // Characters outside the code page are dropped, not replaced by "?", so "Kaffee" followed by a
    // symbol and two ideographs keeps just its two spaces. CR with LF is one break: Single turns
    // it into one space, Multi into one line feed.
    for (const Case& c : {
             Case{u"a|b", TextLines::Single, u"ab"},
             Case{u"Zeile1\r\nZeile2\rZeile3\nx", TextLines::Single, u"Zeile1 Zeile2 Zeile3 x"},
             Case{u"Zeile1\r\nZeile2\rZeile3\u2029x", TextLines::Multi, u"Zeile1\nZeile2\nZeile3\nx"},
             Case{u"a\tb", TextLines::Single, u"a b"},
             Case{u"a\tb", TextLines::Multi, u"a\tb"},
             Case{u"\u20AC \u00E4\u00F6\u00FC\u00DF \u201E\u201C", TextLines::Single,
                  u"\u20AC \u00E4\u00F6\u00FC\u00DF \u201E\u201C"},
             Case{u"Kaffee \u2615 \u65E5\u672C", TextLines::Single, u"Kaffee  "}, // not in the code page
             Case{u"\U0001F600x", TextLines::Single, u"x"},                       // outside the BMP
             Case{u"Cafe\u0301", TextLines::Single, u"Caf\u00E9"},                // composed first
             Case{u"a\x01\x1B\x7F\u0085b", TextLines::Multi, u"ab"},              // control characters
             Case{u"?", TextLines::Single, u"?"},
         }) {
        EXPECT_EQ(CleanRecordText(QString::fromUtf16(c.in), c.lines), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
    }
}

TEST(RecordText, MemoLineBreaksAreCrLfInTheRecord) {
    // The separator "|" is dropped here as well, and the line break at the end is kept.
    EXPECT_EQ(MemoToRecord(QString::fromUtf16(u"eins\nzw\u00F6i|\n")), "eins\r\nzw\xF6i\r\n");
    EXPECT_EQ(MemoFromRecord("eins\r\nzw\xF6i\r\n"), QString::fromUtf16(u"eins\nzw\u00F6i\n"));
    // An empty line must survive both ways, so CRLF pairs are neither merged nor doubled.
    EXPECT_EQ(MemoToRecord(MemoFromRecord("a\r\n\r\nb")), "a\r\n\r\nb");
}
