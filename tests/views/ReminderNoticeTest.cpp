// The desktop notice of due appointments: the count, the first texts, and never
// an enciphered text in the clear.
#include "views/ReminderNotice.h"

#include "platform/Cp1252.h"
#include "store/Cipher.h"
#include "support/CoreRecords.h"

#include <gtest/gtest.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

TKalRec Due(const std::string& text) {
    TKalRec r = MakeRec(24, 12, 2026);
    r.Text = text;
    return r;
}

// At most three texts are listed and the remainder is given as a number: 5 appointments give three
// lines and "2 weitere". With exactly 3 there is no such line, and a single one takes the
// singular.
TEST(ReminderNotice, CountFirstTextsAndTheRestAsANumber) {
    struct Case {
        int count;
        QString summary;
        QStringList lines;
    };
    const Case cases[] = {
        {1, "1 Termin fällig", {"Text 1"}},
        {3, "3 Termine fällig", {"Text 1", "Text 2", "Text 3"}},
        {5, "5 Termine fällig", {"Text 1", "Text 2", "Text 3", "… und 2 weitere"}},
    };
    for (const Case& c : cases) {
        TKalRecList list;
        for (int i = 1; i <= c.count; ++i) {
            // The trailing blanks must not reach the notice; the expected lines have none.
            list.Add(Due("Text " + std::to_string(i) + "   "));
        }
        const TReminderNotice n = ReminderNotice(list);
        EXPECT_EQ(n.summary, c.summary);
        EXPECT_EQ(n.lines, c.lines);
    }
}

TEST(ReminderNotice, EncipheredTextsShowOnlyThePlaceholderUmlautsArrive) {
    TKalRecList list;
    TKalRec secret = Due(EncipherText("Bank PIN 1234", "pw"));
    secret.Secret = CheckValue("pw");
    list.Add(secret);
    // Records hold their text in Windows-1252, so the umlauts have to be converted back for the
    // notice. The angle brackets must arrive as plain characters.
    list.Add(Due(ToCp1252(QStringLiteral("Bäcker <b>früh</b>"))));
    const TReminderNotice n = ReminderNotice(list);
    EXPECT_EQ(n.lines, QStringList({"##### geheim! #####", QStringLiteral("Bäcker <b>früh</b>")}));
}

} // namespace
