// The appointment generator: a series of 10,000 dates made and turned into list
// lines, and the same number stored as the generator stores them, beside the
// plain AddTermin calls with the id file held that storing is measured against.
#include "BenchDb.h"

#include "editing/SeriesRules.h"

namespace {

using namespace mirvalo;
using namespace mirvalo::bench;

constexpr int kSeries = 10000;
constexpr int kAppointments = 100000; // the database the editing benchmarks write to

SeriesParams Daily() {
    SeriesParams s;
    s.Rule = SeriesRule::Days;
    s.FromDay = 1;
    s.FromMonth = 1;
    s.FromYear = 2024;
    s.UntilMode = false;
    s.Occurrences = kSeries;
    s.DayStep = 1;
    return s;
}

TKalRec Occurrence(const SeriesDate& d) {
    TKalRec rec;
    rec.Day = d.Day;
    rec.Month = d.Month;
    rec.Year = d.Year;
    rec.Text = "Tablette";
    return rec;
}

void BM_GenerateAndList10000(benchmark::State& state) {
    const SeriesParams params = Daily();
    for (auto _ : state) {
        const SeriesResult r = GenerateSeries(params);
        std::vector<std::string> lines;
        lines.reserve(r.Dates.size());
        for (const SeriesDate& d : r.Dates) {
            lines.push_back(SeriesLine(d));
        }
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_GenerateAndList10000)->Unit(benchmark::kMillisecond);

void BM_StoreSeries10000(benchmark::State& state) {
    std::vector<GeneratedTermin> list;
    for (const SeriesDate& d : GenerateSeries(Daily()).Dates) {
        list.push_back({Occurrence(d), false});
    }
    for (auto _ : state) {
        state.PauseTiming();
        TDataBase& db = OpenWorkingCopy(kAppointments);
        state.ResumeTiming();
        int stored = 0;
        StoreSeries(db, list, "10:00", "11:00", kBenchUser, stored, {}, {});
        benchmark::DoNotOptimize(stored);
    }
}
BENCHMARK(BM_StoreSeries10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddTermin10000WithIdFileHeld(benchmark::State& state) {
    std::vector<TKalRec> recs;
    for (const SeriesDate& d : GenerateSeries(Daily()).Dates) {
        recs.push_back(Occurrence(d));
    }
    for (auto _ : state) {
        state.PauseTiming();
        TDataBase& db = OpenWorkingCopy(kAppointments);
        state.ResumeTiming();
        db.HoldIdFile(true);
        for (const TKalRec& r : recs) {
            TKalRec rec = r;
            db.AddTermin(rec);
        }
        db.HoldIdFile(false);
    }
}
BENCHMARK(BM_AddTermin10000WithIdFileHeld)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
