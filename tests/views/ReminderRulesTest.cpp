/*
 * Checks the rules behind the reminder window without opening it. The first tests feed day
 * distances or a hand-made record to the functions that choose colour, image and wording. The
 * later ones work on a real store: special days are created and retired, details are gathered from
 * memo and contact, and a state change is written back. Distances are signed throughout, negative
 * for days gone by and positive for days to come.
 */
#include "views/ReminderRules.h"
#include "store/Cipher.h"
#include "store/StoreFixture.h"

namespace mirvalo::test {
namespace {

TEST(ReminderRows, ColourAndStateImageByDistance) {
    struct Case {
        int daysAway;
        TRgb colour;
        int image;
    };
    // Only yesterday, today and tomorrow have an image of their own, 0 to 2; everything further
    // off gives -1. The colour stops changing two days away on either side, so -2 and -5 look
    // alike, as do 2 and 30.
    const Case cases[] = {
        {-5, {255, 0, 0}, -1}, {-2, {255, 0, 0}, -1}, {-1, {255, 100, 100}, 0}, {0, {255, 255, 0}, 1},
        {1, {50, 255, 50}, 2}, {2, {0, 150, 0}, -1},  {30, {0, 150, 0}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReminderRowColour(c.daysAway, kReminderDue), c.colour) << c.daysAway;
        EXPECT_EQ(ReminderStateImage(c.daysAway, kReminderDue), c.image) << c.daysAway;
        // In the overdue view the distance plays no part: white and image 0 for each case.
        EXPECT_EQ(ReminderRowColour(c.daysAway, kReminderOverdue), (TRgb{255, 255, 255}));
        EXPECT_EQ(ReminderStateImage(c.daysAway, kReminderOverdue), 0);
    }
}

// The sign picks the tense and the number is shown without it, so -3 becomes "war vor 3 Tagen". Up
// to two days either way there is a word in place of the number.
TEST(ReminderRows, DueTexts) {
    const std::pair<int, const char*> cases[] = {
        {0, "ist heute"},  {-1, "war gestern"},   {-2, "war vorgestern"}, {-3, "war vor 3 Tagen"},
        {1, "ist morgen"}, {2, "ist übermorgen"}, {3, "ist in 3 Tagen"},  {40, "ist in 40 Tagen"},
    };
    for (const auto& [days, text] : cases) {
        EXPECT_EQ(ReminderDueText(days), QString::fromUtf8(text));
    }
}

TEST(ReminderRows, UrgencyInWordsFollowsTheColours) {
    struct Case {
        int daysAway, mode;
        const char* words;
    };
    // Unlike the due texts, the word stops at one day here: 2 already reads "in 2 Tagen".
    for (const Case& c : {
             Case{-5, kReminderDue, "überfällig, seit 5 Tagen"},
             Case{-1, kReminderDue, "überfällig, seit gestern"},
             Case{0, kReminderDue, "heute"},
             Case{1, kReminderDue, "morgen"},
             Case{2, kReminderDue, "in 2 Tagen"},
             Case{-40, kReminderOverdue, "überfällig, seit 40 Tagen"},
         }) {
        EXPECT_EQ(ReminderUrgencyText(c.daysAway, c.mode), QString::fromUtf8(c.words)) << c.daysAway;
    }
}

TEST(ReminderRows, ColumnsAndLabel) {
    TKalRec r;
    r.Day = 16;
    r.Month = 12;
    // Year is left alone. The date shown comes from ShowMonth and ShowYear, which say on which
    // occurrence of the appointment the row stands.
    r.ShowMonth = 12;
    r.ShowYear = 2026;
    r.Time = "09:30";
    // Five blanks mean that there is no end time, so the time column shows the start alone.
    r.EndTime = "     ";
    r.Text = "  Zahnarzt <b>Termin</b>  ";
    r.State = 'Q';
    r.Period = 'E';
    r.MemoId = 4;
    r.Owner = " anna ";
    r.RemindBefore = 3;
    r.RemindAfter = 1;
    r.DaysAway = 1;
    // Text and owner lose their outer blanks, the tags stay literal, and a MemoId other than 0
    // gives the M.
    EXPECT_EQ(ReminderRowTexts(r, ""),
              QStringList({"Mi, 16.12.2026", "09:30", "Zahnarzt <b>Termin</b>", "Q", "E", "M", " ", "anna"}));
    EXPECT_EQ(ReminderLabelText(r, ReminderShownText(r, "")),
              QString::fromUtf8("Termin ist morgen fällig: Mittwoch, 16.12.2026  [ -3 ... +1 ]\n"
                                "Zahnarzt <b>Termin</b>"));

    // With an end date and end time both columns switch to a range.
    r.EndDay = 2;
    r.EndMonth = 1;
    r.EndYear = 2027;
    r.EndTime = "11:00";
    EXPECT_EQ(ReminderDateColumn(r), "Mi, 16.12.2026 - 02.01.2027");
    EXPECT_EQ(ReminderTimeColumn(r), "09:30 - 11:00");
    // Without a year no weekday can be worked out, so the question marks take its place.
    r.ShowYear = 0;
    EXPECT_TRUE(ReminderDateColumn(r).startsWith("?? , 16.12.0000"));

    // Enciphered: the row shows the plain text, the placeholder for another password.
    TKalRec secret = r;
    secret.Secret = CheckValue("geheim");
    secret.Text = EncipherText("Bank", "geheim");
    EXPECT_EQ(ReminderShownText(secret, "geheim"), "Bank");
    EXPECT_EQ(ReminderShownText(secret, "anders"), "##### geheim! #####");
}

class ReminderStoreTest : public StoreTest {
protected:
    // Fixes the clock to the morning of the same day that is passed in, so both sources of the
    // date agree. Before and after are the days of reach around a special day.
    SpecialDayOutcome RunOn(const QDate& day, int before = 3, int after = 1) {
        Clock::Fix(QDateTime(day, QTime(8, 0)));
        return RemindSpecialDays(db, day, {true, before, after});
    }
    // Reads the store anew with a template that does not narrow the selection, and keeps exact
    // matches of the text only, whoever owns them.
    std::vector<TKalRec> WithText(const std::string& text) {
        TKalRec t = TKalRec::Template();
        std::vector<TKalRec> out;
        for (const TKalRec& r : db.SelectTermine(t)) {
            if (r.Text.view() == text) {
                out.push_back(r);
            }
        }
        return out;
    }
    // Works on a copy, so the caller's record keeps its old state.
    void Acknowledge(const TKalRec& rec) {
        TKalRec q = rec;
        q.State = 'Q';
        q.Modifier = "anna";
        ASSERT_TRUE(db.SetTerminState(q));
    }
};

TEST_F(ReminderStoreTest, SpecialDayIsCreatedOnceAndRetiredAfterAcknowledgement) {
    // 11 February is three days before the 14th, just within the reach of 3.
    const SpecialDayOutcome first = RunOn(QDate(2026, 2, 11));
    ASSERT_EQ(first.created.size(), 1u);
    std::vector<TKalRec> v = WithText("Valentinstag");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].Day, 14);
    EXPECT_EQ(v[0].Month, 2);
    EXPECT_EQ(v[0].Year, 2026);
    EXPECT_EQ(v[0].State, 'A');
    EXPECT_EQ(v[0].Owner, "SYSTEM");
    EXPECT_EQ(v[0].RemindBefore, 3);
    EXPECT_EQ(v[0].RemindAfter, 1);
    EXPECT_EQ(v[0].Time, "     ");
    EXPECT_EQ(v[0].MemoId, 0);

    EXPECT_FALSE(RunOn(QDate(2026, 2, 12)).Changed()); // no second one
    EXPECT_EQ(WithText("Valentinstag").size(), 1u);

    // The user's own acknowledged "Valentinstag" on the same day is never retired.
    AddOn(14, 2, 2026, "Valentinstag", [](TKalRec& r) {
        r.State = 'Q';
        r.Owner = "anna";
    });
    Acknowledge(v[0]);
    const SpecialDayOutcome later = RunOn(QDate(2026, 2, 15));
    ASSERT_EQ(later.retired.size(), 1u);
    EXPECT_EQ(later.retired[0].RecNo, v[0].RecNo);
    for (const TKalRec& r : WithText("Valentinstag")) {
        if (r.Owner == "SYSTEM") {
            EXPECT_EQ(r.State, 'L');
            EXPECT_EQ(r.Modifier, "SYSTEM");
        } else {
            EXPECT_EQ(r.State, 'Q');
            EXPECT_EQ(r.Modifier, "");
        }
    }
}

TEST_F(ReminderStoreTest, LastYearsDaysCountAndSettingsOutOfRangeAreBounded) {
    // Two days after 31 December, the limit of the reach given here. The search must look back
    // into the previous year, and the record must carry 2026.
    const SpecialDayOutcome jan = RunOn(QDate(2027, 1, 2), 3, 2);
    ASSERT_EQ(jan.created.size(), 1u);
    EXPECT_EQ(jan.created[0].Text, "Silvester");
    EXPECT_EQ(jan.created[0].Year, 2026);

    // Negative days count as 0: on 11 February nothing is in reach.
    EXPECT_FALSE(RunOn(QDate(2027, 2, 11), -5, -5).Changed());
    // Beyond what a record holds: 999, so every special day of three years comes in reach
    // and the stored bounds are what the record can keep.
    const SpecialDayOutcome wide = RunOn(QDate(2027, 2, 11), 5000, 5000);
    ASSERT_FALSE(wide.created.empty());
    for (const TKalRec& r : wide.created) {
        EXPECT_EQ(r.RemindBefore, 999);
        EXPECT_EQ(r.RemindAfter, 999);
    }
    EXPECT_FALSE(RemindSpecialDays(db, QDate(2027, 2, 11), {false, 3, 1}).Changed());
}

TEST_F(ReminderStoreTest, DetailsShowMemoThenContactAndNeverAStaleContact) {
    TKontakteRec k;
    k.Name = "Meier ";
    // Contact texts are single-byte Windows-1252, while the expected line below is decoded from
    // UTF-8.
    k.Vorname = "J\xF6rg";
    k.Ort = "K\xF6ln";
    k.Strasse = "Ring 1";
    k.TelePriv = "0221 1";
    k.MobilPriv = "0170 2";
    // Has to come before the appointments, which take their KontId from k.
    db.AddKontakt(k);
    const int both = AddOn(12, 5, 2026, "Arzt", [&](TKalRec& r) {
        r.Memo = "Zeile 1\r\nZeile 2";
        r.KontId = k.KontId;
    });
    const int contactOnly = AddOn(12, 5, 2026, "Arzt", [&](TKalRec& r) { r.KontId = k.KontId; });
    // No contact has this number, so the details must come out empty and not repeat the contact
    // shown before.
    const int missing = AddOn(12, 5, 2026, "Arzt", [&](TKalRec& r) { r.KontId = 999; });
    auto details = [&](int recNo, bool more) {
        TKalRec r;
        r.RecNo = recNo;
        EXPECT_TRUE(db.ReadTermin(r));
        // With the memo emptied, its text can only come from a read inside ReminderDetails.
        r.Memo.clear();
        return ReminderDetails(db, r, more, "");
    };
    const QString line = QString::fromUtf8("Meier, Jörg, Köln, Ring 1, 0221 1, 0170 2");
    // Line ends become plain newlines and a blank line separates memo and contact. Without the
    // second argument set, the memo is left out.
    EXPECT_EQ(details(both, true), "Zeile 1\nZeile 2\n\n" + line);
    EXPECT_EQ(details(both, false), line);
    EXPECT_EQ(details(contactOnly, true), line);
    EXPECT_EQ(details(missing, true), "");
}

TEST_F(ReminderStoreTest, StateChangeStampsOrKeepsAndRefusesAnotherRecord) {
    const int recNo = AddOn(11, 5, 2026, "Termin");
    TKalRec rec;
    rec.RecNo = recNo;
    ASSERT_TRUE(db.ReadTermin(rec));
    const QDateTime now(QDate(2026, 5, 10), QTime(14, 5));
    ASSERT_TRUE(ApplyReminderState(db, rec, 'L', now, "Jürgen-mit-einem-sehr-langen-Namen"));
    TKalRec stored;
    stored.RecNo = recNo;
    ASSERT_TRUE(db.ReadTermin(stored));
    EXPECT_EQ(stored.State, 'L');
    EXPECT_EQ(stored.AckDate, "10.05.2026 14:05");
    // The name is cut to the 20 bytes expected from the record; substr counts bytes, not letters.
    EXPECT_EQ(stored.Modifier.view(), std::string("Jürgen-mit-einem-sehr-langen-Namen").substr(0, 20));

    // Going back to 'A' changes the state alone. Neither the later time nor bert is recorded, so
    // the stamp of the earlier change survives.
    ASSERT_TRUE(ApplyReminderState(db, rec, 'A', now.addDays(1), "bert"));
    ASSERT_TRUE(db.ReadTermin(stored));
    EXPECT_EQ(stored.State, 'A');
    EXPECT_EQ(stored.AckDate, "10.05.2026 14:05");
    EXPECT_EQ(stored.Modifier, rec.Modifier);

    // The row stands for another appointment than the one now at its place.
    TKalRec other = rec;
    other.KalId += 1;
    // Taken before the refused call and compared afterwards, to show that nothing was written. The
    // caller's record must keep its state too, or the row would show a change that never happened.
    const std::string before = Kal();
    EXPECT_FALSE(ApplyReminderState(db, other, 'Q', now, "bert"));
    EXPECT_EQ(other.State, 'A');
    EXPECT_EQ(Kal(), before);
}

} // namespace
} // namespace mirvalo::test
