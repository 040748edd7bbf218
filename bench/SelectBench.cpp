// The selections every view asks for, the list sort and the contact search, on
// the generated databases, each next to the sequential read of what it scans.
#include "BenchDb.h"

#include "calendar/MonthGrid.h"
#include "platform/Cp1252.h"
#include "store/Cipher.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"
#include "store/TextMatch.h"

#include <algorithm>
#include <random>

namespace {

using namespace mirvalo;
using namespace mirvalo::bench;

std::vector<std::string> Files(const std::string& dir, std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* name : names) {
        out.push_back(dir + name);
    }
    return out;
}

std::vector<std::string> Files(int appointments, std::initializer_list<const char*> names) {
    return Files(BenchDatabase(appointments), names);
}

void RunSelection(benchmark::State& state, const TKalRec& t, std::initializer_list<const char*> scanned) {
    const int n = SizeArg(state);
    const BenchMix mix = MixArg(state);
    TDataBase& db = OpenBenchDatabase(n, mix);
    // Once before the timing: the database's list has grown to the result, so
    // the counters show the steady state even when only one selection is timed.
    db.SelectTermine(t);
    MeasureAgainstFloor(state, Files(BenchDatabase(n, mix), scanned), [&] { return db.SelectTermine(t).Count(); });
}

// A month calendar loading the year it shows, as the calendar window does: its
// template, the records straight from the database's list.
void BM_SelectYear(benchmark::State& state) {
    RunSelection(state, YearTemplate(2026, '*', '*'), {"kalender.db"});
}
BENCHMARK(BM_SelectYear)->Apply(SizesAndMixes)->Unit(benchmark::kMillisecond);

// A click on a calendar day, spans included.
void BM_SelectDay(benchmark::State& state) {
    RunSelection(state, DayTemplate(15, 5, 2026, true, '*', '*'), {"kalender.db"});
}
BENCHMARK(BM_SelectDay)->Apply(SizesAndMixes)->Unit(benchmark::kMillisecond);

// The reminder on a working copy (it may re-activate acknowledged appointments),
// run once before the timing so that nothing is left to re-activate;
// BM_ReminderFirstWithReactivations measures the first one.
void BM_SelectReminder(benchmark::State& state) {
    const int n = SizeArg(state);
    const BenchMix mix = MixArg(state);
    TDataBase& db = OpenWorkingCopy(n, mix);
    TKalRec t = TKalRec::Template();
    t.DaysAway = 1;
    db.SelectTermine(t);
    MeasureAgainstFloor(state, {db.KalFileName()}, [&] { return db.SelectTermine(t).Count(); });
}
BENCHMARK(BM_SelectReminder)->Apply(SizesAndMixes)->Unit(benchmark::kMillisecond);

// The overdue appointments the reminder window can list.
void BM_SelectOverdue(benchmark::State& state) {
    TKalRec t = TKalRec::Template();
    t.DaysAway = 1;
    t.RemindAfter = 1;
    RunSelection(state, t, {"kalender.db"});
}
BENCHMARK(BM_SelectOverdue)->Apply(SizesAndMixes)->Unit(benchmark::kMillisecond);

const std::string& TextSearch() {
    static const std::string s = Utf8ToCp1252("zahnarzt müller");
    return s;
}

void BM_SelectText(benchmark::State& state) {
    TKalRec t = TKalRec::Template();
    t.Text = TextSearch();
    RunSelection(state, t, {"kalender.db"});
}
BENCHMARK(BM_SelectText)->Apply(SizesAndMixes)->Unit(benchmark::kMillisecond);

// A search that finds next to nothing: the cost of looking alone.
void BM_SelectTextRare(benchmark::State& state) {
    TKalRec t = TKalRec::Template();
    t.Text = "faust 999";
    RunSelection(state, t, {"kalender.db"});
}
BENCHMARK(BM_SelectTextRare)->Apply(SizesAndMixes)->Unit(benchmark::kMillisecond);

// Every appointment over more than one day.
void BM_SelectSpans(benchmark::State& state) {
    TKalRec t = TKalRec::Template();
    t.EndDay = 1;
    RunSelection(state, t, {"kalender.db"});
}
BENCHMARK(BM_SelectSpans)->Apply(SizesAndMixes)->Unit(benchmark::kMillisecond);

// Every enciphered appointment.
void BM_SelectEnciphered(benchmark::State& state) {
    TKalRec t = TKalRec::Template();
    t.Secret = "*";
    RunSelection(state, t, {"kalender.db"});
}
BENCHMARK(BM_SelectEnciphered)->Apply(SizesAndMixes)->Unit(benchmark::kMillisecond);

// Text or memo: the words are in memos only, so every memo is looked at. The
// small database as well, beside BM_SelectTextOrMemoReadMemoEach.
void BM_SelectTextOrMemo(benchmark::State& state) {
    TKalRec t = TKalRec::Template();
    t.Text = "unterlagen mitbringen";
    t.Memo = t.Text;
    RunSelection(state, t, {"kalender.db", "memo.db"});
}
BENCHMARK(BM_SelectTextOrMemo)
    ->Apply(SizesAndMixes)
    ->Args({10000, static_cast<int>(BenchMix::Spread)})
    ->Unit(benchmark::kMillisecond);

// The same selection with the memo of every record read on its own by ReadMemo,
// one scan of memo.db per memo: the way the memo kinds would work without the
// one-pass memo index. Only the small database: it grows with the square.
void BM_SelectTextOrMemoReadMemoEach(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TDataBase& db = OpenBenchDatabase(n);
    const TextMatcher matcher("unterlagen mitbringen");
    std::vector<char> buffer;
    MeasureAgainstFloor(state, Files(n, {"kalender.db", "memo.db"}), [&] {
        int rows = 0;
        ScanRecords(db.KalFile(), kKalRecLen, buffer, [&](std::int32_t, const char* r) {
            TKalRec rec;
            ParseKalRecord(r, rec);
            const bool plain = std::string_view(r + kal_col::Secret, 8) == "        ";
            if (!plain && !PasswordOpens(rec.Secret.str(), db.Password())) {
                return;
            }
            std::string text = plain ? std::string(r + kal_col::Text, 80) : DecipherText(rec.Text.str(), db.Password());
            if (matcher.Matches(text)) {
                ++rows;
                return;
            }
            if (rec.MemoId > 0) {
                const std::string memo = db.ReadMemo(rec.MemoId);
                text += plain ? memo : DecipherText(memo, db.Password());
                rows += matcher.Matches(text) ? 1 : 0;
            }
        });
        return rows;
    });
}
BENCHMARK(BM_SelectTextOrMemoReadMemoEach)->Arg(10000)->Unit(benchmark::kMillisecond);

// A list window of 5,000 rows sorted by its date column.
void BM_SortByDate5000(benchmark::State& state) {
    TDataBase& db = OpenBenchDatabase(100000);
    TKalRecList source;
    source.AddAll(db.SelectTermine(TKalRec::Template()));
    source.Items().resize(5000);
    std::shuffle(source.Items().begin(), source.Items().end(), std::mt19937(7));
    for (auto _ : state) {
        state.PauseTiming();
        TKalRecList list = source;
        state.ResumeTiming();
        list.SortByDate();
        benchmark::DoNotOptimize(list.Items().data());
    }
}
BENCHMARK(BM_SortByDate5000)->Unit(benchmark::kMillisecond);

// The contact list's search over 10,000 contacts: a word that no field holds, so
// every contact with a memo needs its memo.
void BM_SelectKontakte(benchmark::State& state) {
    TDataBase& db = OpenBenchDatabase(100000);
    TKontakteRec t;
    t.Name = Utf8ToCp1252(static_cast<int>(state.range(0)) == 0 ? "schlüssel" : "müller");
    MeasureAgainstFloor(state, Files(100000, {"kontakte.db", "memo.db"}), [&] { return db.SelectKontakte(t).Count(); });
}
BENCHMARK(BM_SelectKontakte)->ArgName("fields_only")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
