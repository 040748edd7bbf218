#pragma once
// Realistic databases for the store benchmarks, and the measures every case
// reports next to its own time.
//
// A database of n appointments (and 10,000 contacts) is generated once, written
// straight in the record format, and kept under /tmp/mirvalo-bench-cache, so
// later runs reuse it. Benchmarks that write work on a copy of it.
#include "store/DataBase.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirvalo::bench {

inline constexpr int kBenchContacts = 10000;
// The password most enciphered appointments of the generated databases use.
inline constexpr const char* kBenchPassword = "sesam";
inline constexpr const char* kBenchUser = "anna";

// The folder of the generated database of `appointments` appointments.
const std::string& BenchDatabase(int appointments);

// The generated database, opened (and kept open) with the session set; the clock
// is fixed at 10 May 2026 while benchmarks of the store run.
TDataBase& OpenBenchDatabase(int appointments);

// A private copy of the database for benchmarks that write, opened; removed when
// the program ends.
TDataBase& OpenWorkingCopy(int appointments);

// The time of a plain block-wise read of the files, in seconds: the floor every
// scan of those files stands on.
double SequentialReadSeconds(const std::vector<std::string>& paths);
std::int64_t FileBytes(const std::vector<std::string>& paths);

// The offscreen application the window benchmarks need, made once.
void EnsureBenchApplication();

// Bytes asked of the allocator (malloc and its relatives, which operator new
// uses too) since the program started.
std::uint64_t AllocatedBytes();

// Runs op once per iteration and reports, from the same run:
//   floor_ms     mean time of a sequential read of `scanned`, measured between iterations
//   x_floor      mean time of op / floor_ms
//   x_floor_min  fastest op / fastest floor (the least disturbed pair on a busy machine)
//   alloc_x_file fresh memory asked for per op / size of the scanned files
//   alloc_bytes  fresh memory asked for per op, in bytes
//   rows         the number of records op reports (its return value)
void MeasureAgainstFloor(benchmark::State& state, const std::vector<std::string>& scanned,
                         const std::function<int()>& op);

} // namespace mirvalo::bench
