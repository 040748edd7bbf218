// The statistics window's nineteen counts against the year selection a calendar
// runs, and the holiday list's longest range.
#include "BenchDb.h"

#include "app/Statistics.h"
#include "dates/HolidayRange.h"

#include <chrono>

namespace {

using namespace mirvalo;
using namespace mirvalo::bench;
using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& op, int runs) {
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        op();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

// All nineteen steps; x_year is their time over one year selection's, measured
// in the same run (the target is at most 25).
void BM_StatisticsAllSteps(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TDataBase& db = OpenBenchDatabase(n);
    TKalRec year = TKalRec::Template();
    year.Year = 2026;
    year.EndYear = 2026;
    const auto selectYear = [&] { benchmark::DoNotOptimize(db.SelectTermine(year).Count()); };
    const auto countAll = [&] {
        for (int step = 1; step <= kStatisticSteps; ++step) {
            benchmark::DoNotOptimize(StatisticCount(db, step, kBenchPassword, kBenchUser));
        }
    };
    selectYear();
    double yearSeconds = 0;
    double totalSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        yearSeconds += Seconds(selectYear, 3);
        state.ResumeTiming();
        const auto start = Clock::now();
        countAll();
        totalSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["x_year"] = totalSeconds / yearSeconds;
}
BENCHMARK(BM_StatisticsAllSteps)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StatisticsStep(benchmark::State& state) {
    TDataBase& db = OpenBenchDatabase(100000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(StatisticCount(db, static_cast<int>(state.range(0)), kBenchPassword, kBenchUser));
    }
}
BENCHMARK(BM_StatisticsStep)->DenseRange(1, 19)->Unit(benchmark::kMillisecond);

// The holiday list for every year it can show (the target is 100 ms).
void BM_HolidayRangeAllYears(benchmark::State& state) {
    for (auto _ : state) {
        const auto range = ParseYearRange("1583-4199");
        benchmark::DoNotOptimize(HolidaysOfYears(range->first, range->second).Count());
    }
}
BENCHMARK(BM_HolidayRangeAllYears)->Unit(benchmark::kMillisecond);

} // namespace
