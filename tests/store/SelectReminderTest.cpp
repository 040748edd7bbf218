/*
 * Runs the reminder selection on database files in a test directory and checks which appointments
 * it shows, for which month and year, and how many days away. The tests add records through the
 * fixture, fix the clock where the date matters and ask with a template whose DaysAway is 1. That
 * selection also writes: an acknowledged periodic record ('Q') whose window is over goes back to
 * 'A', in the calendar and in its memo chunks. The last two tests therefore compare whole files,
 * to show that the batch write behind SetTermineStates leaves the same bytes as single writes.
 */
#include "StoreFixture.h"
#include "store/Cipher.h"

#include <functional>
#include <set>

namespace mirvalo::test {
namespace {

class ReminderTest : public StoreTest {
protected:
    // The change runs after both reminder widths are set, so a test can still override them along
    // with the other fields.
    int Add(int d, int m, int y, int before, int after, const std::function<void(TKalRec&)>& change = {}) {
        return AddOn(d, m, y, "Termin", [&](TKalRec& r) {
            r.RemindBefore = static_cast<std::uint16_t>(before);
            r.RemindAfter = static_cast<std::uint16_t>(after);
            if (change) {
                change(r);
            }
        });
    }
    // DaysAway alone asks for the reminder; with RemindAfter set as well the same template would
    // ask for overdue appointments. The result refers to the list the database keeps, so the next
    // selection refills it.
    const TKalRecList& Remind() {
        TKalRec t = TKalRec::Template();
        t.DaysAway = 1;
        return db.SelectTermine(t);
    }
    struct Shown {
        int recNo, showMonth, showYear, daysAway;
        bool operator==(const Shown&) const = default;
        // Lets a failed comparison print readable values; without it the test library would dump
        // the bytes of the struct.
        friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
            return os << "RecNo " << s.recNo << " shown " << s.showMonth << '/' << s.showYear << " DaysAway "
                      << s.daysAway;
        }
    };
    // Copies the values out, so the result stays valid when a later selection refills the list.
    std::vector<Shown> RemindShown() {
        std::vector<Shown> out;
        for (const TKalRec& r : Remind()) {
            out.push_back({r.RecNo, r.ShowMonth, r.ShowYear, r.DaysAway});
        }
        return out;
    }
};

// A record shows when its occurrence lies from RemindAfter days back to RemindBefore days ahead,
// both ends included. DaysAway is the occurrence minus today: 28 December seen on 3 January is 3 +
// 3 = 6 days back, so -6 shows with an after of 6 and not with 5. ShowMonth and ShowYear name the
// occurrence chosen, which may lie in the neighbouring year.
TEST_F(ReminderTest, PeriodicOccurrencesMoveToTheOneNearestToday) {
    struct Case {
        const char* name;
        QDate today;
        // Month and year 0 make a monthly record, year 0 alone a yearly one.
        int day, month, year, before, after;
        bool shown;
        // Read only when shown is true; the hidden cases leave them at 0.
        int showMonth, showYear, daysAway;
    };
    const Case cases[] = {
        // A monthly one on the 28th, seen on 10 May: 28 May is 18 days off, so 28 April counts.
        {"monthly 28th, after 12", {2026, 5, 10}, 28, 0, 0, 0, 12, true, 4, 2026, -12},
        {"monthly 28th, after 11", {2026, 5, 10}, 28, 0, 0, 20, 11, false, 0, 0, 0},
        // The 31st: May has it, but the nearer occurrence would be in April, which has not.
        {"monthly 31st moved into April", {2026, 5, 10}, 31, 0, 0, 30, 30, false, 0, 0, 0},
        {"monthly 31st in June", {2026, 6, 10}, 31, 0, 0, 30, 30, false, 0, 0, 0},
        {"monthly 30th back over the new year", {2026, 1, 3}, 30, 0, 0, 0, 4, true, 12, 2025, -4},
        {"monthly 2nd on into the new year", {2025, 12, 28}, 2, 0, 0, 5, 0, true, 1, 2026, 5},
        {"yearly 28 Dec seen on 3 Jan, after 6", {2026, 1, 3}, 28, 12, 0, 0, 6, true, 12, 2025, -6},
        {"yearly 28 Dec seen on 3 Jan, after 5", {2026, 1, 3}, 28, 12, 0, 0, 5, false, 0, 0, 0},
        {"yearly 3 Jan seen on 28 Dec", {2025, 12, 28}, 3, 1, 0, 6, 0, true, 1, 2026, 6},
        {"yearly 29 Feb in a common year", {2026, 2, 27}, 29, 2, 0, 10, 10, false, 0, 0, 0},
        {"yearly 29 Feb in a leap year", {2028, 2, 27}, 29, 2, 0, 2, 0, true, 2, 2028, 2},
        {"one-off within before", {2026, 5, 10}, 13, 5, 2026, 3, 0, true, 5, 2026, 3},
        {"one-off beyond before", {2026, 5, 10}, 14, 5, 2026, 3, 0, false, 0, 0, 0},
        {"one-off today", {2026, 5, 10}, 10, 5, 2026, 0, 0, true, 5, 2026, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clock::Fix(c.today);
        const int recNo = Add(c.day, c.month, c.year, c.before, c.after);
        std::vector<Shown> expected;
        // For a hidden case the expected list stays empty, which also proves that no record of an
        // earlier case is left over.
        if (c.shown) {
            expected.push_back({recNo, c.showMonth, c.showYear, c.daysAway});
        }
        EXPECT_EQ(RemindShown(), expected);
        // Each case stands alone: mark it deleted before the next.
        TKalRec gone;
        gone.RecNo = recNo;
        gone.State = 'L';
        ASSERT_TRUE(db.SetTerminState(gone));
    }
}

// The date is the fixture's today, so all three records are inside their window and only state and
// password can keep them out.
TEST_F(ReminderTest, OnlyActiveAppointmentsThePasswordOpensAreShown) {
    Add(10, 5, 2026, 1, 1, [](TKalRec& r) { r.State = 'Q'; });
    Add(10, 5, 2026, 1, 1, [](TKalRec& r) { r.State = 'L'; });
    const int secret = Add(10, 5, 2026, 1, 1, [](TKalRec& r) {
        // Check value and text must come from the same password: the one tells whether the
        // session's password fits, the other is what it then opens.
        r.Secret = CheckValue("sesam");
        r.Text = EncipherText("geheim", "sesam");
    });
    // The user stays the same in both sessions, so the password alone makes the difference.
    db.SetSession("falsch", "anna");
    EXPECT_TRUE(Remind().Count() == 0);
    db.SetSession("sesam", "anna");
    ASSERT_EQ(Remind().Count(), 1);
    EXPECT_EQ(Remind()[0].RecNo, secret);
}

TEST_F(ReminderTest, AnAcknowledgedPeriodicAppointmentRemindsAgainOnceItsWindowIsOver) {
    std::vector<TKalRec> notified;
    // Set before the first selection, so that a write made too early would be caught as well. It
    // holds a reference to a local list.
    db.OnTerminChanged = [&](const TKalRec& r) { notified.push_back(r); };

    // A birthday on 20 May, acknowledged during its window.
    Clock::Fix(QDate(2026, 5, 19));
    // The window runs from 17 May (3 before) to 22 May (2 after). 19 May lies inside it, and 23
    // May is the first day past it.
    const int birthday = Add(20, 5, 0, 3, 2, [](TKalRec& r) {
        r.State = 'Q';
        r.AckDate = "18.05.2026 08:00";
        r.Modifier = "anna";
        r.Memo = "Geschenk kaufen";
    });
    // A one-off acknowledged appointment is never re-activated.
    const int oneOff = Add(1, 5, 2026, 0, 0, [](TKalRec& r) { r.State = 'Q'; });
    const std::string before = KalLine(birthday);

    // Still inside the window: nothing changes, nothing is shown.
    EXPECT_TRUE(Remind().Count() == 0);
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(KalLine(birthday), before);

    // After the window: the state alone is written back, and the change is told.
    Clock::Fix(QDate(2026, 5, 23));
    // The record becomes active again but is not shown: 20 May is now 3 days back, and only 2 are
    // allowed.
    EXPECT_TRUE(Remind().Count() == 0);
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].RecNo, birthday);
    EXPECT_EQ(notified[0].State, 'A');
    EXPECT_EQ(notified[0].AckDate, "18.05.2026 08:00");
    // The expected line is the old one with a single column changed, so a touched acknowledgement
    // date, modifier or any other byte fails the comparison.
    std::string expected = before;
    expected[kal_col::State] = 'A';
    EXPECT_EQ(KalLine(birthday), expected);
    EXPECT_EQ(MemoLine(1)[memo_col::State], 'A');
    EXPECT_EQ(KalLine(oneOff)[kal_col::State], 'Q');

    // A year later the next occurrence reminds again.
    notified.clear();
    Clock::Fix(QDate(2027, 5, 18));
    ASSERT_EQ(Remind().Count(), 1);
    // Each call is a new selection. The answers stay the same because the record is already active
    // and nothing more is written, as the last check confirms.
    EXPECT_EQ(Remind()[0].RecNo, birthday);
    EXPECT_EQ(Remind()[0].ShowYear, 2027);
    EXPECT_EQ(Remind()[0].DaysAway, 2);
    EXPECT_TRUE(notified.empty());
}

TEST_F(ReminderTest, ReactivatingManyAtOnceWritesTheBytesOneAtATimeWould) {
    // A mix of chains: none, one chunk, several; rewritten longer (chains that
    // interleave) and shorter (dead chunks); waiting and acknowledged, monthly
    // and yearly, some inside today's window.
    std::vector<int> recNos;
    for (int i = 0; i < 30; ++i) {
        // Days stay within 1 to 28, so every month has them. Every third record is monthly, the
        // rest yearly, and every fifth is already active, so there is nothing to write for it.
        recNos.push_back(Add(1 + i % 28, i % 3 == 0 ? 0 : 1 + i % 12, 0, 0, 0, [&](TKalRec& r) {
            r.State = i % 5 == 4 ? 'A' : 'Q';
            r.Memo = i % 4 == 0 ? std::string() : std::string(60 + 170 * (i % 6), static_cast<char>('a' + i % 26));
        }));
    }
    for (int i = 1; i < 30; i += 3) {
        TKalRec r;
        r.RecNo = recNos[static_cast<std::size_t>(i)];
        // Read first, so that the update changes the memo and leaves the other fields as they
        // were.
        ASSERT_TRUE(db.ReadTermin(r));
        r.Memo = i % 2 == 1 ? std::string(700, 'L') : std::string("kurz");
        ASSERT_TRUE(db.UpdateTermin(r));
    }
    db.Close();

    // In order: the reminder's own write, one write per record, the batch, and the batch with
    // chains named beforehand.
    TestDir copies[4];
    for (const TestDir& copy : copies) {
        for (const char* name : {"next_id.db", "kalender.db", "memo.db", "kontakte.db"}) {
            WriteFile(copy.File(name), ReadFile(dir.File(name)));
        }
    }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this lambda.
    const auto open = [](TDataBase& other, const TestDir& where) {
        other.SetDirectory(where.Path());
        ASSERT_TRUE(other.Open(0));
    };
    // The reminder re-activates what it finds over.
    std::vector<std::int32_t> reactivated;
    {
        // The block ends the database's life before its files are compared.
        TDataBase reminder;
        open(reminder, copies[0]);
        reminder.OnTerminChanged = [&](const TKalRec& r) { reactivated.push_back(r.RecNo); };
        TKalRec t = TKalRec::Template();
        t.DaysAway = 1;
        reminder.SelectTermine(t);
    }
    // Without enough records written the comparisons below would prove little.
    ASSERT_GE(reactivated.size(), 10u);
    {
        TDataBase one;
        open(one, copies[1]);
        for (const std::int32_t recNo : reactivated) {
            TKalRec write;
            write.RecNo = recNo;
            write.State = 'A';
            ASSERT_TRUE(one.SetTerminState(write));
        }
    }
    {
        TDataBase all;
        open(all, copies[2]);
        EXPECT_EQ(all.SetTermineStates(reactivated, 'A'), reactivated);
    }
    {
        // The chains named beforehand (as the reminder names those it read) miss
        // some and name others, among them the chains of records not written:
        // the chains of the records as written decide.
        const std::string original = ReadFile(copies[3].File("kalender.db"));
        // Record n starts at n times the record length, as the header takes place 0. The chain
        // number is read from the raw bytes, before this copy is opened.
        const auto chainOf = [&](int recNo) {
            return std::stoi(original.substr(static_cast<std::size_t>(recNo) * kKalRecLen + kal_col::MemoId, 6));
        };
        std::vector<std::int32_t> likely = {999999, 4711};
        // Only every fifth written record has its chain named; the others must be found without
        // the hint.
        for (std::size_t k = 0; k < reactivated.size(); k += 5) {
            likely.push_back(chainOf(reactivated[k]));
        }
        for (const int recNo : recNos) {
            if (std::find(reactivated.begin(), reactivated.end(), recNo) == reactivated.end()) {
                likely.push_back(chainOf(recNo));
            }
        }
        TDataBase hinted;
        open(hinted, copies[3]);
        EXPECT_EQ(hinted.SetTermineStates(reactivated, 'A', likely), reactivated);
    }
    // What one write per appointment gives: its state column, and the state of
    // every live chunk of its memo.
    std::string kal = Kal();
    // The fixture's own files have not been written since they were closed, so they still hold the
    // common starting point.
    std::string memo = Memo();
    std::set<int> memoIds;
    for (const std::int32_t recNo : reactivated) {
        const std::size_t at = static_cast<std::size_t>(recNo) * kKalRecLen;
        kal[at + kal_col::State] = 'A';
        memoIds.insert(std::stoi(kal.substr(at + kal_col::MemoId, 6)));
    }
    int reactivatedChunks = 0;
    // Starts behind the header and stops before an incomplete record.
    for (std::size_t at = kMemoRecLen; at + kMemoRecLen <= memo.size(); at += kMemoRecLen) {
        // Chunks marked 'X' are dead and keep that mark; giving them a state would bring them back
        // to life.
        if (memo[at + memo_col::State] != 'X' && memoIds.count(std::stoi(memo.substr(at + memo_col::MemoId, 6)))) {
            memo[at + memo_col::State] = 'A';
            ++reactivatedChunks;
        }
    }
    ASSERT_GE(reactivatedChunks, 10);
    for (const TestDir& copy : copies) {
        EXPECT_EQ(ReadFile(copy.File("kalender.db")), kal);
        EXPECT_EQ(ReadFile(copy.File("memo.db")), memo);
    }
}

// Chains named beforehand whose records are not written keep their states;
// only the chains of the records written change.
TEST_F(ReminderTest, ChainsNamedBeforehandChangeOnlyWithTheirRecords) {
    std::vector<int> recs;
    for (int i = 0; i < 3; ++i) {
        recs.push_back(Add(1, 1, 0, 0, 0, [&](TKalRec& r) {
            r.State = 'Q';
            // Memos of 100, 150 and 200 characters, each with its own letter.
            r.Memo = std::string(100 + 50 * i, static_cast<char>('a' + i));
        }));
    }
    const std::string kalBefore = Kal();
    const std::string memoBefore = Memo();
    const auto chainOf = [&](int recNo) {
        return std::stoi(kalBefore.substr(static_cast<std::size_t>(recNo) * kKalRecLen + kal_col::MemoId, 6));
    };
    // All three chains are named but only the middle record is written, so the outer two would
    // show a write that trusted the hint.
    EXPECT_EQ(db.SetTermineStates({recs[1]}, 'A', {chainOf(recs[0]), chainOf(recs[1]), chainOf(recs[2])}),
              std::vector<std::int32_t>{recs[1]});
    std::string memo = memoBefore;
    int changed = 0;
    for (std::size_t at = kMemoRecLen; at + kMemoRecLen <= memo.size(); at += kMemoRecLen) {
        if (std::stoi(memo.substr(at + memo_col::MemoId, 6)) == chainOf(recs[1]) && memo[at + memo_col::State] != 'X') {
            memo[at + memo_col::State] = 'A';
            ++changed;
        }
    }
    // 150 characters take two chunks. The count also proves that the expected image differs from
    // the old one.
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(Memo(), memo);
    std::string kal = kalBefore;
    kal[static_cast<std::size_t>(recs[1]) * kKalRecLen + kal_col::State] = 'A';
    EXPECT_EQ(Kal(), kal);
}

} // namespace
} // namespace mirvalo::test
