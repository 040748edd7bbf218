#include "dates/Helper.h"
#include "dates/Holidays.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mirvalo;

// A calendar window reloading its year: a fresh list, one year.
void BM_ComputeHolidaysOneYear(benchmark::State& state) {
    for (auto _ : state) {
        TFeierRecList list;
        list.ComputeHolidays(2024);
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_ComputeHolidaysOneYear);

// The same year again on the same list: the cache answers.
void BM_ComputeHolidaysCachedYear(benchmark::State& state) {
    TFeierRecList list;
    list.ComputeHolidays(2024);
    for (auto _ : state) {
        list.ComputeHolidays(2024);
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_ComputeHolidaysCachedYear);

// One row of a list window; a holiday with two names.
void BM_HolidayNamesOneDate(benchmark::State& state) {
    const double date = DateValueFromParts(31, 3, 2024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HolidayNames(date));
    }
}
BENCHMARK(BM_HolidayNamesOneDate);

// A large list window: 5,000 rows over consecutive days.
void BM_HolidayNames5000Rows(benchmark::State& state) {
    const double first = DateValueFromParts(1, 1, 2020);
    for (auto _ : state) {
        for (int i = 0; i < 5000; ++i) {
            benchmark::DoNotOptimize(HolidayNames(first + i));
        }
    }
}
BENCHMARK(BM_HolidayNames5000Rows)->Unit(benchmark::kMillisecond);

void BM_DayNumberRoundTrip(benchmark::State& state) {
    std::uint16_t d = 0, m = 0, y = 0;
    int n = DayNumber(15, 6, 2024);
    for (auto _ : state) {
        DayNumberToDate(n, d, m, y);
        n = DayNumber(d, m, y) + 1;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_DayNumberRoundTrip);

} // namespace
