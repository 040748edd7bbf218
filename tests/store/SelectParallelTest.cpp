#include "StoreFixture.h"
#include "platform/FileError.h"
#include "store/Cipher.h"
#include "store/Selections.h"

#include <atomic>
#include <filesystem>
#include <random>

namespace mirvalo::test {
namespace {

// Large files are scanned by two threads at once, a chunk at a time. Every kind
// must give the list it gives in one piece: the same records, fields and order, the same counts, and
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
    // Each way of scanning works on its own copy of the same bytes (the reminder
    // writes), and must leave the same bytes behind.
    struct Outcome {
        std::vector<std::vector<std::string>> rows;
        std::vector<int> counts;
        std::vector<std::string> notices;
        std::string kal, memo;
    };
    const auto run = [&](std::int64_t parallel, std::int64_t chunk) {
        TestDir copy;
        for (const char* name : {"next_id.db", "kalender.db", "memo.db", "kontakte.db"}) {
            std::filesystem::copy_file(dir.File(name), copy.File(name));
        }
        Outcome out;
        {
            TDataBase base;
            base.SetDirectory(copy.Path());
            EXPECT_TRUE(base.Open(5000));
            base.SetSession("sesam", "anna");
            base.SetParallelScanRecords(parallel);
            base.SetScanChunkRecords(chunk);
            base.OnTerminChanged = [&out](const TKalRec& r) {
                out.notices.push_back(std::to_string(r.RecNo) + " " + r.State);
            };
            for (const TKalRec& t : Templates()) {
                out.rows.push_back(Rows(base.SelectTermine(t)));
                out.counts.push_back(base.CountTermine(t));
                // Again, with the records the first run left in the list.
                out.rows.push_back(Rows(base.SelectTermine(t)));
            }
        }
        out.kal = ReadFile(copy.File("kalender.db"));
        out.memo = ReadFile(copy.File("memo.db"));
        return out;
    };
    const Outcome whole = run(0, 0);
    // Re-activations all over the file.
    EXPECT_GE(whole.notices.size(), 200u);
    // Two threads, in chunks of a read block, of a few records (many turns, the
    // list's storage growing while the other thread writes) and of one record.
    for (const auto& [parallel, chunk] : {std::pair{1000, 0}, std::pair{1000, 7}, std::pair{1, 1}, std::pair{0, 13}}) {
        const Outcome o = run(parallel, chunk);
        for (std::size_t k = 0; k < whole.rows.size(); ++k) {
            EXPECT_EQ(o.rows[k], whole.rows[k]) << parallel << "/" << chunk << " template " << k / 2;
        }
        EXPECT_EQ(o.counts, whole.counts) << parallel << "/" << chunk;
        // Told in the order of the file.
        EXPECT_EQ(o.notices, whole.notices) << parallel << "/" << chunk;
        EXPECT_TRUE(o.kal == whole.kal && o.memo == whole.memo) << parallel << "/" << chunk;
    }
}

// A read that fails in either thread ends the selection with the error, never
// with a wait for a chunk that will not come, and the next selection is whole.
TEST_F(SelectParallelTest, AFailedReadEndsTheScanWithItsError) {
    std::vector<TKalRec> recs = Mixed(3000);
    db.AddTermine(recs);
    db.SetSession("sesam", "anna");
    db.SetParallelScanRecords(1);
    db.SetScanChunkRecords(7);
    TKalRec t = TKalRec::Template();
    t.DaysAway = 1;
    t.RemindAfter = 1;
    const int expected = db.SelectTermine(t).Count();
    const std::string kal = db.KalFileName();
    for (const std::int64_t failAt : {std::int64_t{1}, std::int64_t{700}, std::int64_t{1500}, std::int64_t{2995}}) {
        std::atomic<int> reads{0};
        DataFile::SetReadHook([&](const std::string& path, std::int64_t offset, std::size_t n) {
            ++reads;
            const std::int64_t at = failAt * kKalRecLen;
            return path != kal || at < offset || at >= offset + static_cast<std::int64_t>(n);
        });
        EXPECT_THROW(db.SelectTermine(t), FileError) << failAt;
        EXPECT_THROW(db.CountTermine(t), FileError) << failAt;
        DataFile::SetReadHook(nullptr);
        EXPECT_GT(reads.load(), 0);
        EXPECT_EQ(db.SelectTermine(t).Count(), expected) << failAt;
    }
}

} // namespace
} // namespace mirvalo::test
