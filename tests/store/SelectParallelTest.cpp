#include "StoreFixture.h"
#include "store/Cipher.h"
#include "store/Selections.h"

#include <filesystem>
#include <random>

namespace mirvalo::test {
namespace {

// Large files are scanned in two halves at once. Every kind must give the list it
// gives in one piece: the same records, fields and order, the same counts, and
// the reminder the same re-activations and notices.
class SelectParallelTest : public StoreTest {
protected:
    // A mix of everything the kinds look at: dates in and around 2026, monthly
    // and yearly ones, spans, states, memos, contacts, owners, enciphered texts.
    static std::vector<TKalRec> Mixed(int n) {
        std::mt19937 rng(31);
        std::vector<TKalRec> recs;
        for (int i = 0; i < n; ++i) {
            TKalRec r =
                Appointment(i % 7 == 0 ? "Zahnarzt M\xFCller " + std::to_string(i) : "Termin " + std::to_string(i));
            r.Day = static_cast<std::uint16_t>(1 + rng() % 28);
            r.Month = static_cast<std::uint16_t>(rng() % 10 == 0 ? 0 : 1 + rng() % 12);
            r.Year = static_cast<std::uint16_t>(rng() % 8 == 0 ? 0 : 2023 + rng() % 6);
            if (r.Month == 0 && r.Year == 0) {
                r.Year = 2026;
            }
            r.State = "AAAQQL"[rng() % 6];
            r.RemindBefore = static_cast<std::uint16_t>(rng() % 20);
            r.RemindAfter = static_cast<std::uint16_t>(rng() % 5);
            if (r.Month != 0 && r.Year != 0 && rng() % 15 == 0) {
                r.EndDay = 2, r.EndMonth = 1, r.EndYear = static_cast<std::uint16_t>(r.Year + 1);
            }
            if (rng() % 4 == 0) {
                r.Memo = "Unterlagen mitbringen " + std::to_string(i);
            }
            if (rng() % 10 == 0) {
                r.KontId = static_cast<std::int32_t>(1 + rng() % 50);
            }
            r.Owner = rng() % 3 == 0 ? "bernd" : "anna";
            if (rng() % 25 == 0) {
                r.Secret = CheckValue("sesam");
                r.Text = EncipherText("Geheim " + std::to_string(i), "sesam");
            }
            if (r.State == 'Q') {
                r.AckDate = "01.01.2026 10:00";
                r.Modifier = "anna";
            }
            recs.push_back(r);
        }
        return recs;
    }

    static std::vector<TKalRec> Templates() {
        std::vector<TKalRec> out;
        const auto add = [&](const std::function<void(TKalRec&)>& fill) {
            TKalRec t = TKalRec::Template();
            fill(t);
            out.push_back(t);
        };
        add([](TKalRec&) {});
        add([](TKalRec& t) { t.Year = 2026, t.EndYear = 2026; });
        add([](TKalRec& t) { t.Day = 15, t.Month = 5, t.Year = 2026, t.EndDay = 15; });
        add([](TKalRec& t) { t.Month = 5, t.Year = 2026, t.State = 'A'; });
        add([](TKalRec& t) { t.Period = 'J'; });
        add([](TKalRec& t) { t.EndDay = 1; });
        add([](TKalRec& t) { t.Text = "zahnarzt"; });
        add([](TKalRec& t) { t.Text = "mitbringen", t.Memo = "x"; });
        add([](TKalRec& t) { t.Memo = "Unterlagen"; });
        add([](TKalRec& t) { t.Memo = std::string(kAnyMemo); });
        add([](TKalRec& t) { t.DaysAway = 1, t.RemindAfter = 1; });
        add([](TKalRec& t) { t.Secret = "*"; });
        add([](TKalRec& t) { t.Owner = "anna"; });
        add([](TKalRec& t) { t.KontId = 7; });
        add([](TKalRec& t) { t.KontId = -1; });
        add([](TKalRec& t) { t.DaysAway = 1; }); // the reminder last: it re-activates
        return out;
    }

    static std::vector<std::string> Rows(const TKalRecList& list) {
        std::vector<std::string> rows;
        for (const TKalRec& r : list) {
            char line[kKalRecLen];
            FormatKalRecord(r, line);
            rows.push_back(std::string(line, kKalRecLen) + " " + std::to_string(r.RecNo) + " " +
                           std::to_string(r.ShowMonth) + "/" + std::to_string(r.ShowYear) + " " +
                           std::to_string(r.DaysAway) + " " + r.Period);
        }
        return rows;
    }
};

TEST_F(SelectParallelTest, EveryKindGivesWhatOnePieceGives) {
    std::vector<TKalRec> recs = Mixed(5000);
    db.AddTermine(recs);
    db.SetSession("sesam", "anna");
    db.Close();
    // A second database with the same bytes, for the reminder's writes.
    TestDir other;
    for (const char* name : {"next_id.db", "kalender.db", "memo.db", "kontakte.db"}) {
        std::filesystem::copy_file(dir.File(name), other.File(name));
    }
    TDataBase whole;
    TDataBase halves;
    std::vector<std::string> notices[2];
    int i = 0;
    for (auto [base, path] : {std::pair{&whole, dir.Path()}, std::pair{&halves, other.Path()}}) {
        base->SetDirectory(path);
        ASSERT_TRUE(base->Open(5000));
        base->SetSession("sesam", "anna");
        base->OnTerminChanged = [&notices, i](const TKalRec& r) {
            notices[i].push_back(std::to_string(r.RecNo) + " " + r.State);
        };
        ++i;
    }
    whole.SetParallelScanRecords(0);
    halves.SetParallelScanRecords(1000);
    for (const TKalRec& t : Templates()) {
        const std::vector<std::string> expected = Rows(whole.SelectTermine(t));
        EXPECT_EQ(Rows(halves.SelectTermine(t)), expected) << static_cast<int>(TerminSelectKindOf(t));
        EXPECT_EQ(halves.CountTermine(t), whole.CountTermine(t));
        // Again, with the records the first run left in both lists.
        EXPECT_EQ(Rows(halves.SelectTermine(t)), Rows(whole.SelectTermine(t)));
    }
    // Re-activations in both halves, told in the order of the file.
    EXPECT_GE(notices[0].size(), 200u);
    EXPECT_EQ(notices[1], notices[0]);
    EXPECT_EQ(ReadFile(other.File("kalender.db")), ReadFile(dir.File("kalender.db")));
    EXPECT_EQ(ReadFile(other.File("memo.db")), ReadFile(dir.File("memo.db")));
}

} // namespace
} // namespace mirvalo::test
