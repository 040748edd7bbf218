// Export, import and reorganisation of a database of 100,000 appointments and
// 10,000 contacts, each next to a plain read of the bytes it reads plus a plain
// write (flushed to disk) of the bytes it writes, measured in the same run.
#include "BenchDb.h"

#include "app/DbMaintenance.h"
#include "platform/Clock.h"
#include "platform/DataFile.h"
#include "platform/PartFile.h"
#include "store/ExportFormat.h"
#include "store/RecordScan.h"

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace mirvalo;
using namespace mirvalo::bench;
namespace fs = std::filesystem;

constexpr int kAppointments = 100000;

std::string Scratch() {
    static const std::string dir = [] {
        const std::string d = "/tmp/mirvalo-bench-maint-" + std::to_string(::getpid()) + "/";
        fs::create_directories(d);
        std::atexit([] { fs::remove_all("/tmp/mirvalo-bench-maint-" + std::to_string(::getpid()) + "/"); });
        return d;
    }();
    return dir;
}

std::vector<std::string> DbFiles(const TDataBase& db) {
    const auto files = DatabaseFiles(db);
    return {files.begin(), files.end()};
}

// Reads `reads`, then writes files of the sizes in `writes`, each flushed to disk
// as the program's own complete files are.
double ReadWriteSeconds(const std::vector<std::string>& reads, const std::vector<std::int64_t>& writes) {
    static const std::string block(kScanBlockBytes, 'x');
    const auto start = std::chrono::steady_clock::now();
    SequentialReadSeconds(reads);
    for (const std::int64_t bytes : writes) {
        PartFile out(Scratch() + "floor.bin");
        for (std::int64_t left = bytes; left > 0; left -= static_cast<std::int64_t>(block.size())) {
            out.Write(std::string_view(block).substr(
                0, static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())))));
        }
        out.Commit();
    }
    fs::remove(Scratch() + "floor.bin");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::int64_t> Sizes(const std::vector<std::string>& paths) {
    std::vector<std::int64_t> sizes;
    for (const std::string& p : paths) {
        sizes.push_back(FileBytes({p}));
    }
    return sizes;
}

std::vector<std::int64_t> operator+(std::vector<std::int64_t> a, const std::vector<std::int64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs op once per iteration (prepare runs untimed before it) and reports the
// floor of reading `reads` and writing files of the sizes `writes()` gives.
void Measure(benchmark::State& state, const std::function<void()>& prepare, const std::function<int()>& op,
             const std::function<std::vector<std::string>()>& reads,
             const std::function<std::vector<std::int64_t>()>& writes) {
    double opTotal = 0;
    double floorTotal = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        const std::vector<std::string> in = reads();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        rows = op();
        opTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (rows < 0) {
            state.SkipWithError("the operation failed");
            break;
        }
        floorTotal += ReadWriteSeconds(in, writes());
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["floor_ms"] = floorTotal / n * 1e3;
    state.counters["x_floor"] = opTotal / std::max(1e-9, floorTotal);
    state.counters["rows"] = rows;
}

const std::string& ExportFolder() {
    static const std::string dir = [] {
        const std::string d = Scratch() + "export/";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The export of the generated database, which the import reads; the sizes of its two files.
std::vector<std::int64_t> ExportBenchDatabase() {
    TDataBase& source = OpenBenchDatabase(kAppointments);
    std::string error;
    WriteAppointmentExport(source, ExportFolder() + "Kalender.exp", ExportMode::All, error);
    WriteContactExport(source, ExportFolder() + "Kontakte.exp", ExportMode::All, error);
    return Sizes({ExportFolder() + "Kalender.exp", ExportFolder() + "Kontakte.exp"});
}

std::vector<std::string> WithExportFiles(std::vector<std::string> paths) {
    paths.push_back(ExportFolder() + "Kalender.exp");
    paths.push_back(ExportFolder() + "Kontakte.exp");
    return paths;
}

// Writes Kalender.exp and Kontakte.exp of every record.
void BM_ExportDatabase(benchmark::State& state) {
    TDataBase& db = OpenBenchDatabase(kAppointments);
    const std::string kal = ExportFolder() + "Kalender.exp";
    const std::string kont = ExportFolder() + "Kontakte.exp";
    Measure(
        state, [] {},
        [&] {
            std::string error;
            const int n = WriteAppointmentExport(db, kal, ExportMode::All, error);
            return n < 0 || WriteContactExport(db, kont, ExportMode::All, error) < 0 ? -1 : n;
        },
        [&] { return DbFiles(db); },
        [&] {
            return Sizes({kal, kont});
        });
}
BENCHMARK(BM_ExportDatabase)->Unit(benchmark::kMillisecond);

// Runs a rebuild of the working copy per iteration. It reads the database and the
// export files (or, for the reorganisation, the temporary files, for which the
// export files of the whole database stand in); it writes extraWrites, the
// automatic copy of the old files and the new files.
void MeasureRebuild(benchmark::State& state, const std::vector<std::int64_t>& extraWrites,
                    const std::function<RebuildResult(TDataBase&, const std::string&)>& rebuild) {
    TDataBase& db = OpenWorkingCopy(kAppointments);
    const std::string backup = Scratch() + "backup";
    std::vector<std::int64_t> before;
    Measure(
        state,
        [&] {
            fs::remove_all(backup);
            before = Sizes(DbFiles(db));
        },
        [&] {
            const RebuildResult r = rebuild(db, backup);
            return r.step == RebuildStep::Done ? r.termine : -1;
        },
        [&] { return WithExportFiles(DbFiles(db)); }, [&] { return extraWrites + before + Sizes(DbFiles(db)); });
    fs::remove_all(backup);
}

// Rebuilds a copy of the database from the export: reading and checking both
// files, the automatic copy of the four files, emptying and the bulk adds.
void BM_ImportDatabase(benchmark::State& state) {
    ExportBenchDatabase();
    MeasureRebuild(state, {}, [](TDataBase& db, const std::string& backup) {
        return ImportDatabase(db, ExportFolder(), backup, Clock::Now());
    });
}
BENCHMARK(BM_ImportDatabase)->Unit(benchmark::kMillisecond);

// The reorganisation of a copy: temporary files written, read back and compared,
// the automatic copy, emptying and the bulk adds. The first run purges what the
// generator marked for deletion; later runs rebuild the purged database.
void BM_ReorganiseDatabase(benchmark::State& state) {
    const std::vector<std::int64_t> temporaryFiles = ExportBenchDatabase();
    MeasureRebuild(state, temporaryFiles, [](TDataBase& db, const std::string& backup) {
        return ReorganiseDatabase(db, backup, Clock::Now());
    });
}
BENCHMARK(BM_ReorganiseDatabase)->Unit(benchmark::kMillisecond);

} // namespace
