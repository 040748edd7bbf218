#include "BenchDb.h"

#include <QApplication>

#include "BenchDbGenerate.h"
#include "platform/Clock.h"
#include "platform/DataFile.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace mirvalo::bench {

namespace fs = std::filesystem;

namespace {

// Raise when the generator changes, so old cached databases are not reused.
constexpr const char* kGeneratorVersion = "v2";

constexpr const char* kDatabaseFiles[] = {"next_id.db", "kalender.db", "memo.db", "kontakte.db"};

int OpenOrThrow(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    }
    return fd;
}

// Reads up to n bytes at offset, fewer only at the end of the file.
std::size_t ReadFully(int fd, std::int64_t offset, char* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, buf + got, n - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            throw std::runtime_error(std::string("cannot read: ") + std::strerror(errno));
        }
        if (r == 0) {
            break;
        }
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// Files just written (by the generator or a copy) sit in the page cache as they
// were written: dirty, in the pieces of the writes, laid out unlike the pages a
// read from the disk brings in with its read-ahead. Scans over such pages run at
// another speed than after a normal read, so the floor and every "x floor" would
// rest on a state no user's files are in. Each file is therefore put on the
// disk, dropped from the cache and read back once sequentially, as a program
// reading it does, before anything is measured on it.
void SettleAsRead(const std::string& path) {
    const int fd = OpenOrThrow(path, O_RDONLY);
    static std::vector<char> buffer(kScanBlockBytes);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    for (std::int64_t offset = 0;;) {
        const std::size_t got = ReadFully(fd, offset, buffer.data(), buffer.size());
        if (got == 0) {
            break;
        }
        offset += static_cast<std::int64_t>(got);
    }
    ::close(fd);
}

// Writes the pages of work that differ from pristine (files of equal size) and
// puts work on the disk; a file of another size is copied whole and settled.
void RestoreBytes(const std::string& pristine, const std::string& work) {
    if (fs::file_size(pristine) != fs::file_size(work)) {
        fs::copy_file(pristine, work, fs::copy_options::overwrite_existing);
        SettleAsRead(work);
        return;
    }
    constexpr std::size_t kPage = 4096;
    static std::vector<char> want(kScanBlockBytes);
    static std::vector<char> have(kScanBlockBytes);
    const int from = OpenOrThrow(pristine, O_RDONLY);
    const int to = OpenOrThrow(work, O_RDWR);
    for (std::int64_t offset = 0;;) {
        const std::size_t got = ReadFully(from, offset, want.data(), want.size());
        if (got == 0) {
            break;
        }
        ReadFully(to, offset, have.data(), got);
        for (std::size_t page = 0; page < got; page += kPage) {
            const std::size_t n = std::min(kPage, got - page);
            if (std::memcmp(want.data() + page, have.data() + page, n) != 0 &&
                ::pwrite(to, want.data() + page, n, static_cast<off_t>(offset + static_cast<std::int64_t>(page))) !=
                    static_cast<ssize_t>(n)) {
                throw std::runtime_error("cannot restore " + work);
            }
        }
        offset += static_cast<std::int64_t>(got);
    }
    ::fdatasync(to);
    ::close(to);
    ::close(from);
}

// Window and reminder benchmarks release the clock when they end, so every
// benchmark that asks for a database fixes it again.
void FixBenchClock() {
    Clock::Fix(QDateTime(QDate(2026, 5, 10), QTime(12, 0)));
}

std::unique_ptr<TDataBase> OpenAt(const std::string& dir) {
    FixBenchClock();
    auto db = std::make_unique<TDataBase>();
    db->SetDirectory(dir);
    if (!db->Open(5000)) {
        throw std::runtime_error("cannot open " + dir);
    }
    db->SetSession(kBenchPassword, kBenchUser);
    return db;
}

std::string Key(int appointments, BenchMix mix) {
    return std::string(MixName(mix)) + "-" + std::to_string(appointments);
}

struct WorkingCopy {
    std::string dir;
    std::unique_ptr<TDataBase> db;
};

// The working copies, removed when the program ends.
struct WorkingCopies {
    std::map<std::string, WorkingCopy> copies;
    ~WorkingCopies() {
        std::error_code ec;
        for (auto& [key, copy] : copies) {
            copy.db.reset();
            fs::remove_all(copy.dir, ec);
        }
    }
};

WorkingCopy& WorkingCopyOf(int appointments, BenchMix mix) {
    static WorkingCopies working;
    WorkingCopy& copy = working.copies[Key(appointments, mix)];
    if (!copy.db) {
        const std::string& source = BenchDatabase(appointments, mix);
        copy.dir = "/tmp/mirvalo-bench-work-" + std::to_string(::getpid()) + "-" + Key(appointments, mix) + "/";
        fs::create_directories(copy.dir);
        for (const char* name : kDatabaseFiles) {
            fs::copy_file(source + name, copy.dir + name, fs::copy_options::overwrite_existing);
            SettleAsRead(copy.dir + name);
        }
        copy.db = OpenAt(copy.dir);
    }
    return copy;
}

} // namespace

const std::string& BenchDatabase(int appointments, BenchMix mix) {
    static std::map<std::string, std::string> ready;
    const std::string key = Key(appointments, mix);
    auto it = ready.find(key);
    if (it != ready.end()) {
        return it->second;
    }
    const fs::path dir = fs::path("/tmp/mirvalo-bench-cache") / (std::string(kGeneratorVersion) + "-" + key);
    if (!fs::exists(dir / "next_id.db")) {
        // Generate beside the cache entry and rename, so an interrupted run never
        // leaves a half-written database behind to be reused.
        const fs::path tmp = dir.string() + ".tmp-" + std::to_string(::getpid());
        fs::create_directories(tmp);
        const auto start = std::chrono::steady_clock::now();
        GenerateBenchDatabase(tmp.string() + "/", appointments, mix);
        std::fprintf(stderr, "generated %s in %.1f s\n", dir.c_str(),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        std::error_code ec;
        fs::rename(tmp, dir, ec);
        if (ec) {
            fs::remove_all(tmp, ec); // another run got there first
        }
    }
    const std::string folder = dir.string() + "/";
    for (const char* name : kDatabaseFiles) {
        SettleAsRead(folder + name);
    }
    return ready.emplace(key, folder).first->second;
}

TDataBase& OpenBenchDatabase(int appointments, BenchMix mix) {
    static std::map<std::string, std::unique_ptr<TDataBase>> open;
    auto& db = open[Key(appointments, mix)];
    if (!db) {
        db = OpenAt(BenchDatabase(appointments, mix));
    }
    FixBenchClock();
    return *db;
}

TDataBase& OpenWorkingCopy(int appointments, BenchMix mix) {
    TDataBase& db = *WorkingCopyOf(appointments, mix).db;
    FixBenchClock();
    return db;
}

void RestoreWorkingCopy(int appointments, BenchMix mix) {
    const WorkingCopy& copy = WorkingCopyOf(appointments, mix);
    for (const char* name : kDatabaseFiles) {
        RestoreBytes(BenchDatabase(appointments, mix) + name, copy.dir + name);
    }
}

void SizesAndMixes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"n", "mix"});
    for (const int n : {100000, 999999}) {
        for (const BenchMix mix : {BenchMix::Spread, BenchMix::Dense}) {
            b->Args({n, static_cast<int>(mix)});
        }
    }
}

double SequentialReadSeconds(const std::vector<std::string>& paths) {
    static std::vector<char> buffer(kScanBlockBytes);
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t sum = 0;
    for (const std::string& path : paths) {
        DataFile file;
        file.Open(path, DataFile::Mode::ReadOnly);
        // The block size of the scans; one byte per record is touched so the read
        // cannot be optimised away.
        std::int64_t offset = 0;
        for (std::size_t got; (got = file.ReadAt(offset, buffer.data(), buffer.size())) > 0;) {
            for (std::size_t i = 0; i < got; i += kKalRecLen) {
                sum += static_cast<unsigned char>(buffer[i]);
            }
            offset += static_cast<std::int64_t>(got);
        }
    }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::int64_t FileBytes(const std::vector<std::string>& paths) {
    std::int64_t total = 0;
    for (const std::string& path : paths) {
        total += static_cast<std::int64_t>(fs::file_size(path));
    }
    return total;
}

void MeasureAgainstFloor(benchmark::State& state, const std::vector<std::string>& scanned,
                         const std::function<int()>& op, const std::function<void()>& prepare) {
    double opTotal = 0;
    double floorTotal = 0;
    double opMin = std::numeric_limits<double>::max();
    double floorMin = std::numeric_limits<double>::max();
    std::uint64_t allocated = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (prepare) {
            prepare();
        }
        if (!scanned.empty()) {
            const double floor = SequentialReadSeconds(scanned);
            floorTotal += floor;
            floorMin = std::min(floorMin, floor);
        }
        state.ResumeTiming();
        const std::uint64_t before = AllocatedBytes();
        const auto start = std::chrono::steady_clock::now();
        rows = op();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocated += AllocatedBytes() - before;
        opTotal += t;
        opMin = std::min(opMin, t);
    }
    const auto n = static_cast<double>(state.iterations());
    if (!scanned.empty()) {
        state.counters["floor_ms"] = floorTotal / n * 1e3;
        state.counters["x_floor"] = opTotal / floorTotal;
        state.counters["x_floor_min"] = opMin / floorMin;
        state.counters["alloc_x_file"] =
            static_cast<double>(allocated) / n / static_cast<double>(std::max<std::int64_t>(1, FileBytes(scanned)));
    }
    state.counters["alloc_bytes"] = static_cast<double>(allocated) / n;
    state.counters["rows"] = rows;
}

void EnsureBenchApplication() {
    static int argc = 1;
    static char name[] = "mirvalo_bench";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

} // namespace mirvalo::bench
