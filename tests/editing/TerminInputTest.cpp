/*
 * Checks how BuildTermin turns the texts of an input mask into a calendar record, or names the
 * field it rejects. Input supplies a set of fields that passes once the start date is valid,
 * Context supplies a user and a fixed clock, and the tests change just the part they are about.
 * The record goes in by reference, so the tests can also see what a rejected input, or a second
 * build on the same record, leaves standing.
 */
#include "editing/TerminInput.h"
#include "store/Cipher.h"

#include <gtest/gtest.h>

using namespace mirvalo;

namespace {

// Blank masks keep their dots and colon: an unfilled date is ten characters long, an unfilled time
// five. The reminder defaults add up to 3 + 1 = 4 days, well below the limits for monthly and
// yearly entries.
TerminInput Input(const std::string& von, const std::string& bis = "  .  .    ", const std::string& zvon = "  :  ",
                  const std::string& zbis = "  :  ", const std::string& vor = "3", const std::string& nach = "1") {
    TerminInput in;
    in.DatumVon = von;
    in.DatumBis = bis;
    in.ZeitVon = zvon;
    in.ZeitBis = zbis;
    in.RemindVor = vor;
    in.RemindNach = nach;
    in.Text = "Zahnarzt";
    return in;
}

// The name holds the ü as the single Windows-1252 byte FC. Now is a fixed string, so the stamp can
// be compared exactly.
TerminContext Context() {
    TerminContext ctx;
    ctx.UserName = "J\xFCrgen";
    ctx.Now = "15.12.2026 09:00";
    return ctx;
}

} // namespace

TEST(BuildTermin, PeriodFollowsTheDatePartsGiven) {
    struct Case {
        const char* von;
        char period;
        int day, month, year;
    };
    // A day alone gives 'M', day and month give 'J', a full date gives 'E'; parts left blank
    // become 0. The last case is padded with blanks and has a two-digit year: 26 is read as 2026.
    for (const Case& c : {Case{"15.  .    ", 'M', 15, 0, 0}, Case{"24.12.    ", 'J', 24, 12, 0},
                          Case{"24.12.2026", 'E', 24, 12, 2026}, Case{" 1. 2.26  ", 'E', 1, 2, 2026}}) {
        TKalRec rec;
        ASSERT_EQ(BuildTermin(Input(c.von), Context(), rec), TerminField::None) << c.von;
        EXPECT_EQ(rec.Period, c.period) << c.von;
        EXPECT_EQ(rec.Day, c.day);
        EXPECT_EQ(rec.Month, c.month);
        EXPECT_EQ(rec.Year, c.year);
        EXPECT_EQ(rec.ShowMonth, c.month);
        EXPECT_EQ(rec.Text.view(), "Zahnarzt");
    }
}

TEST(BuildTermin, RejectsToTheFieldAndLeavesTheRecordAlone) {
    struct Case {
        TerminInput in;
        TerminField field;
        const char* what;
    };
    auto text = [](std::string t) {
        TerminInput in = Input("10.05.2026");
        in.Text = std::move(t);
        return in;
    };
    for (const Case& c : {
             Case{Input("  .  .    "), TerminField::DatumVon, "no start date"},
             Case{Input("  .05.2026"), TerminField::DatumVon, "no day"},
             Case{Input("99.99.9999"), TerminField::DatumVon, "impossible date"},
             Case{Input("00.00.0000"), TerminField::DatumVon, "zero date"},
             Case{Input("31.04.2026"), TerminField::DatumVon, "day 31 in April"},
             Case{Input("10.05.2026", "12.05.    "), TerminField::DatumBis, "end without year"},
             Case{Input("10.05.2026", "09.05.2026"), TerminField::DatumBis, "end before start"},
             Case{Input("10.05.2026", "  .  .    ", "25:61"), TerminField::ZeitVon, "bad time"},
             Case{Input("10.05.2026", "  .  .    ", "10:00", "09:00"), TerminField::ZeitBis, "end time earlier"},
             Case{Input("10.05.2026", "10.05.2026", "10:00", "09:00"), TerminField::ZeitBis, "same day, earlier"},
             Case{Input("10.05.2026", "  .  .    ", "  :  ", "  :  ", "1000"), TerminField::RemindVor, "1000 before"},
             Case{Input("10.05.2026", "  .  .    ", "  :  ", "  :  ", "3", "9999"), TerminField::RemindNach,
                  "9999 after"},
             Case{Input("24.12.    ", "  .  .    ", "  :  ", "  :  ", "300", "65"), TerminField::RemindNach,
                  "yearly 365"},
             Case{Input("15.  .    ", "  .  .    ", "  :  ", "  :  ", "20", "8"), TerminField::RemindNach,
                  "monthly 28"},
             Case{Input("15.  .    ", "20.05.2026"), TerminField::DatumBis, "monthly with end date"},
             Case{text(""), TerminField::Text, "empty text"},
             Case{text("   "), TerminField::Text, "blank text"},
         }) {
        // The marker in Text and the zero in Day show that a rejected input leaves no half-filled
        // record behind.
        TKalRec rec;
        rec.Text = "vorher";
        EXPECT_EQ(BuildTermin(c.in, Context(), rec), c.field) << c.what;
        EXPECT_EQ(rec.Text.view(), "vorher") << c.what;
        EXPECT_EQ(rec.Day, 0) << c.what;
    }
    // Just inside the limits: 300 + 64 = 364 days pass for a yearly entry, where 365 fails. A
    // dated entry has no such limit on the sum: 999 + 999 passes, while a single value of 1000
    // does not.
    TKalRec rec;
    EXPECT_EQ(BuildTermin(Input("24.12.    ", "  .  .    ", "  :  ", "  :  ", "300", "64"), Context(), rec),
              TerminField::None);
    EXPECT_EQ(BuildTermin(Input("10.05.2026", "  .  .    ", "  :  ", "  :  ", "999", "999"), Context(), rec),
              TerminField::None);
    EXPECT_EQ(rec.RemindBefore, 999);
}

TEST(BuildTermin, EnciphersWithTheActivePassword) {
    TerminContext ctx = Context();
    ctx.Password = "geheim";
    TerminInput in = Input("10.05.2026");
    in.Text = std::string(60, 'x');
    in.Memo = "Zeile 1\r\nZeile 2";
    in.Encode = true;
    TKalRec rec;
    ASSERT_EQ(BuildTermin(in, ctx, rec), TerminField::None);
    EXPECT_EQ(rec.Secret.view(), CheckValue("geheim"));
    // Enciphering lengthens the text, here from 60 to 80 characters.
    EXPECT_EQ(rec.Text.view().size(), 80u);
    EXPECT_EQ(DecipherText(rec.Text.view(), "geheim"), std::string(60, 'x'));
    EXPECT_EQ(DecipherText(rec.Memo, "geheim"), "Zeile 1\r\nZeile 2");

    in.Encode = false;
    // A check value left over from before would mark plain text as enciphered, so a build without
    // Encode has to empty it.
    rec.Secret = "abc";
    ASSERT_EQ(BuildTermin(in, ctx, rec), TerminField::None);
    EXPECT_EQ(rec.Secret.view(), "");
    EXPECT_EQ(rec.Memo, "Zeile 1\r\nZeile 2");
}

TEST(BuildTermin, AcknowledgingStampsDateAndUserAndEditingRecordsTheModifier) {
    TerminInput in = Input("10.05.2026");
    in.State = 'Q';
    TKalRec rec;
    rec.Owner = "anna";
    ASSERT_EQ(BuildTermin(in, Context(), rec), TerminField::None);
    EXPECT_EQ(rec.AckDate.view(), "15.12.2026 09:00");
    EXPECT_EQ(rec.Modifier.view(), "J\xFCrgen");
    EXPECT_EQ(rec.Owner.view(), "anna");

    // Back to active: the stamp stays; an existing record always records who changed it.
    TerminContext ctx = Context();
    ctx.OrigState = 'Q';
    ctx.Existing = true;
    ctx.UserName = "berta";
    // The clock is a day later than in the first build, so a renewed stamp would show up as the
    // 16th.
    ctx.Now = "16.12.2026 10:00";
    in.State = 'A';
    ASSERT_EQ(BuildTermin(in, ctx, rec), TerminField::None);
    EXPECT_EQ(rec.AckDate.view(), "15.12.2026 09:00");
    EXPECT_EQ(rec.Modifier.view(), "berta");
}
