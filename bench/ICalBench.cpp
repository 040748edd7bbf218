// The iCalendar reader against libical's parser on the same 100,000-event file,
// and the writer beside a plain write of the same bytes.
#include "BenchDb.h"
#include "exchange/ICalReader.h"
#include "exchange/ICalWriter.h"
#include "platform/PartFile.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <libical/ical.h>
#include <string>

using namespace mirvalo;
using namespace mirvalo::bench;

namespace {

constexpr int kEvents = 100000;

// A file as calendar programs write it: zones, UTC and all-day events, folded
// and escaped texts, alarms, a few plain series.
const std::string& File100k() {
    static const std::string text = [] {
        std::string s = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n";
        s.reserve(static_cast<std::size_t>(kEvents) * 560);
        char buf[128];
        for (int i = 0; i < kEvents; ++i) {
            const int year = 2000 + i % 30;
            const int month = 1 + i % 12;
            const int day = 1 + i % 28;
            const int hour = 7 + i % 12;
            s += "BEGIN:VEVENT\r\n";
            std::snprintf(buf, sizeof buf, "UID:%d-bench@example.org\r\nDTSTAMP:20240101T120000Z\r\n", i);
            s += buf;
            switch (i % 3) {
            case 0:
                std::snprintf(buf, sizeof buf,
                              "DTSTART;TZID=Europe/Berlin:%04d%02d%02dT%02d3000\r\n"
                              "DTEND;TZID=Europe/Berlin:%04d%02d%02dT%02d0000\r\n",
                              year, month, day, hour, year, month, day, hour + 1);
                break;
            case 1:
                std::snprintf(buf, sizeof buf, "DTSTART:%04d%02d%02dT%02d0000Z\r\nDTEND:%04d%02d%02dT%02d4500Z\r\n",
                              year, month, day, hour, year, month, day, hour);
                break;
            default:
                std::snprintf(buf, sizeof buf, "DTSTART;VALUE=DATE:%04d%02d%02d\r\nDTEND;VALUE=DATE:%04d%02d%02d\r\n",
                              year, month, day, year, month, day + 1);
            }
            s += buf;
            std::snprintf(buf, sizeof buf, "SUMMARY:Besprechung Nr. %d\\, Raum %d\\; Müller\r\n", i, i % 40);
            s += buf;
            s += "LOCATION:Hauptstraße 1\\, 12345 Musterstadt\r\n";
            s += "DESCRIPTION:Tagesordnung:\\n1. Begrüßung\\n2. Bericht über das letzte Quartal und die Pl\r\n"
                 " anung für das nächste Jahr\\n3. Verschiedenes\r\n";
            if (i % 50 == 0) {
                s += "RRULE:FREQ=YEARLY\r\n";
            }
            s += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P1D\r\nDESCRIPTION:Erinnerung\r\nEND:VALARM\r\n";
            s += "END:VEVENT\r\n";
        }
        s += "END:VCALENDAR\r\n";
        return s;
    }();
    return text;
}

double Seconds(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peer: libical's parser on the same bytes, building its component tree.
void LibicalParse(const std::string& file) {
    icalerror_set_errors_are_fatal(0);
    icalcomponent* cal = icalparser_parse_string(file.c_str());
    benchmark::DoNotOptimize(cal);
    icalcomponent_free(cal);
}

// Reports beside its own time x_libical: libical's time over ours in the same
// run, each the fastest of its runs here (ours: the timed iterations; libical:
// two parses right after them), so that both are taken warm and a passing load
// on the machine counts against neither.
void BM_ICalReadOwn100k(benchmark::State& state) {
    const std::string& file = File100k();
    ICalReadOptions options;
    double own = 1e9;
    for (auto _ : state) {
        own = std::min(own, Seconds([&] {
                           const ICalReadResult r = ReadICalendar(file, options);
                           benchmark::DoNotOptimize(r.Events.data());
                           state.counters["events"] = static_cast<double>(r.Events.size());
                       }));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
    double libical = 1e9;
    for (int round = 0; round < 2; ++round) {
        libical = std::min(libical, Seconds([&] { LibicalParse(file); }));
    }
    state.counters["own_min_ms"] = own * 1000;
    state.counters["libical_min_ms"] = libical * 1000;
    state.counters["x_libical"] = libical / own;
}
BENCHMARK(BM_ICalReadOwn100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer alone, as Google Benchmark times it.
void BM_ICalLibicalParse100k(benchmark::State& state) {
    const std::string& file = File100k();
    for (auto _ : state) {
        LibicalParse(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ICalLibicalParse100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The export of 100,000 appointments (each re-read with its memo, as the export
// does), and beside it a plain write of the same bytes.
const TKalRecList& Entries100k() {
    static TKalRecList entries = [] {
        TDataBase& db = OpenBenchDatabase(kEvents);
        TKalRecList list;
        list.AddAll(db.SelectTermine(TKalRec::Template()));
        return list;
    }();
    return entries;
}

void BM_ICalWrite100k(benchmark::State& state) {
    TDataBase& db = OpenBenchDatabase(kEvents);
    const TKalRecList& entries = Entries100k();
    const std::string path = "/tmp/mirvalo-bench-export.ics";
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::int64_t uid = kDefaultLastUid;
        const std::string text =
            BuildICalendar(entries, db, kBenchPassword, QDateTime(QDate(2026, 5, 10), QTime(12, 0)), uid);
        WriteICalendarFile(path, text);
        bytes = text.size();
    }
    state.counters["events"] = entries.Count();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    RemoveFile(path);
}
BENCHMARK(BM_ICalWrite100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ICalWriteSameBytes100k(benchmark::State& state) {
    TDataBase& db = OpenBenchDatabase(kEvents);
    std::int64_t uid = kDefaultLastUid;
    const std::string text =
        BuildICalendar(Entries100k(), db, kBenchPassword, QDateTime(QDate(2026, 5, 10), QTime(12, 0)), uid);
    const std::string path = "/tmp/mirvalo-bench-export-bytes.ics";
    for (auto _ : state) {
        WriteICalendarFile(path, text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    RemoveFile(path);
}
BENCHMARK(BM_ICalWriteSameBytes100k)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
