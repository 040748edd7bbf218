#include "BenchDb.h"

#include <QApplication>

#include "dates/Helper.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/DataFile.h"
#include "store/Cipher.h"
#include "store/RecordFormat.h"
#include "store/RecordScan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <unistd.h>

namespace mirvalo::bench {

namespace fs = std::filesystem;

namespace {

// Raise when the generator changes, so old cached databases are not reused.
constexpr const char* kGeneratorVersion = "v1";

std::vector<std::string> Cp1252List(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* s : utf8) {
        out.push_back(Utf8ToCp1252(s));
    }
    return out;
}

const std::vector<std::string>& Surnames() {
    static const auto v = Cp1252List({"Müller", "Schmidt",  "Schneider", "Fischer", "Weber",   "Meyer",      "Wagner",
                                      "Becker", "Schulz",   "Hoffmann",  "Schäfer", "Koch",    "Bauer",      "Richter",
                                      "Klein",  "Wolf",     "Schröder",  "Neumann", "Schwarz", "Zimmermann", "Braun",
                                      "Krüger", "Hartmann", "Lange",     "Köhler",  "König",   "Weiß",       "Möller",
                                      "Jäger",  "Groß",     "Fuchs",     "Peters",  "Scholz",  "Özdemir",    "Åberg"});
    return v;
}
const std::vector<std::string>& FirstNames() {
    static const auto v = Cp1252List({"Anna", "Jürgen", "Björn", "Sören", "Käthe", "Max", "Sophie", "Lukas", "Marie",
                                      "Günther", "Renée", "Zoë", "Paul", "Lena", "Ömer", "Jörg"});
    return v;
}
const std::vector<std::string>& Streets() {
    static const auto v = Cp1252List({"Bahnhofstraße", "Hauptstraße", "Gartenweg", "Schloßallee", "Am Mühlbach",
                                      "Königsplatz", "Lindenstr.", "Über der Brücke"});
    return v;
}
const std::vector<std::string>& Towns() {
    static const auto v = Cp1252List({"München", "Köln", "Düsseldorf", "Nürnberg", "Lübeck", "Göttingen", "Berlin",
                                      "Hamburg", "Würzburg", "Saarbrücken"});
    return v;
}
const std::vector<std::string>& Categories() {
    static const auto v = Cp1252List({"Familie", "Freunde", "Arzt", "Handwerker", "Büro", "Verein", "Behörde"});
    return v;
}
const std::vector<std::string>& Subjects() {
    static const auto v = Cp1252List({"Zahnarzt Dr. Müller",
                                      "Geburtstag von Jürgen",
                                      "Besprechung im Büro",
                                      "Straßenfest in der Altstadt",
                                      "Übergabe der Schlüssel",
                                      "Elternabend Grundschule",
                                      "Müllabfuhr (Gelbe Tonne)",
                                      "Friseur Änne",
                                      "Kfz-Inspektion Werkstatt Köhler",
                                      "Jahresgespräch mit Frau Weiß",
                                      "Konzert in der Philharmonie",
                                      "Steuererklärung abgeben",
                                      "Tierarzt mit Bello",
                                      "Flug nach Zürich",
                                      "Rückruf Versicherung",
                                      "Wochenmarkt",
                                      "Yoga-Kurs",
                                      "Gemeinderatssitzung",
                                      "Ölwechsel",
                                      "Theater: Faust I"});
    return v;
}
const std::vector<std::string>& MemoLines() {
    static const auto v =
        Cp1252List({"Bitte Unterlagen mitbringen.", "Parkplatz hinter dem Gebäude.", "Vorher anrufen: 0171 2345678",
                    "Geschenk besorgen – Blumen?", "Rechnung Nr. 4711 prüfen", "Treffpunkt am Haupteingang, 2. Stock",
                    "Schlüssel bei Frau Kühn abholen", "Fahrkarte liegt in der Schublade", "Nicht vergessen: Impfpass!",
                    "Tagesordnung siehe E-Mail vom Büro"});
    return v;
}

class Random {
public:
    explicit Random(std::uint64_t seed) : rng_(seed) {}
    int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Chance(double p) { return static_cast<double>(rng_() >> 11) * 0x1.0p-53 < p; }
    template <typename T> const T& Pick(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))];
    }

private:
    std::mt19937_64 rng_;
};

// Buffered appending of whole records.
class Writer {
public:
    explicit Writer(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
        if (file_ == nullptr) {
            throw std::runtime_error("cannot write " + path);
        }
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 22);
    }
    ~Writer() { std::fclose(file_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void Put(const char* data, std::size_t n) { std::fwrite(data, 1, n, file_); }
    void Put(const std::string& s) { Put(s.data(), s.size()); }

private:
    std::FILE* file_;
};

std::string MemoText(Random& rnd) {
    const int chunks = rnd.Between(1, 4);
    const int length = rnd.Between((chunks - 1) * kMemoChunkLen + 1, chunks * kMemoChunkLen);
    std::string memo;
    while (static_cast<int>(memo.size()) < length) {
        if (!memo.empty()) {
            memo += "\r\n";
        }
        memo += rnd.Pick(MemoLines());
    }
    memo.resize(static_cast<std::size_t>(length));
    while (!memo.empty() && static_cast<unsigned char>(memo.back()) <= 0x20) {
        memo.pop_back();
    }
    return memo.empty() ? std::string("Notiz") : memo;
}

// Appends a memo chain; now and then with a dead chunk behind it, as a memo
// that was shortened leaves one.
void WriteChain(Writer& memo, Random& rnd, std::int32_t memoId, char state, const std::string& text) {
    const std::string stored = MemoToStored(text);
    char rec[kMemoRecLen];
    for (std::size_t pos = 0; pos < stored.size(); pos += kMemoChunkLen) {
        FormatMemoRecord(std::string_view(stored).substr(pos, kMemoChunkLen), state, memoId, rec);
        memo.Put(rec, sizeof rec);
    }
    if (rnd.Chance(0.05)) {
        FormatMemoRecord({}, 'X', memoId, rec);
        memo.Put(rec, sizeof rec);
    }
}

std::string Digits(Random& rnd, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += static_cast<char>('0' + rnd.Below(10));
    }
    return s;
}

void Generate(const std::string& dir, int appointments) {
    Random rnd(0x4D69727661ULL + static_cast<std::uint64_t>(appointments));
    Writer kal(dir + "kalender.db");
    Writer memo(dir + "memo.db");
    Writer kont(dir + "kontakte.db");
    kal.Put(KalHeader());
    memo.Put(MemoHeader());
    kont.Put(KontHeader());
    std::int32_t nextMemoId = 1;

    char line[kKontRecLen];
    for (int id = 1; id <= kBenchContacts; ++id) {
        TKontakteRec k;
        k.Name = rnd.Pick(Surnames());
        k.Vorname = rnd.Pick(FirstNames());
        k.Strasse = rnd.Pick(Streets()) + " " + std::to_string(rnd.Between(1, 120));
        k.Plz = Digits(rnd, 5);
        k.Ort = rnd.Pick(Towns());
        k.Kategorie = rnd.Pick(Categories());
        k.TelePriv = "0" + Digits(rnd, 3) + " " + Digits(rnd, 6);
        if (rnd.Chance(0.5)) {
            k.MobilPriv = "01" + Digits(rnd, 2) + " " + Digits(rnd, 7);
        }
        if (rnd.Chance(0.3)) {
            k.TeleBeruf = "0" + Digits(rnd, 3) + " " + Digits(rnd, 5) + "-" + Digits(rnd, 2);
        }
        k.EMail = "kontakt" + std::to_string(id) + "@example.org";
        k.State = rnd.Chance(0.03) ? 'L' : 'A';
        k.KontId = id;
        if (rnd.Chance(0.15)) {
            k.MemoId = nextMemoId++;
            WriteChain(memo, rnd, k.MemoId, k.State, MemoText(rnd));
        }
        FormatKontRecord(k, line);
        kont.Put(line, kKontRecLen);
    }

    for (int id = 1; id <= appointments; ++id) {
        TKalRec r;
        const double kind = rnd.Below(1000) / 1000.0;
        const int year = rnd.Between(1996, 2035);
        const int month = rnd.Between(1, 12);
        r.Day = static_cast<std::uint16_t>(rnd.Between(1, DaysInMonth(month, year)));
        if (kind < 0.01) { // monthly
            r.Day = static_cast<std::uint16_t>(rnd.Between(1, 31));
        } else if (kind < 0.04) { // yearly
            r.Month = static_cast<std::uint16_t>(month);
            r.Day = static_cast<std::uint16_t>(rnd.Between(1, DaysInMonth(month, 2023)));
        } else {
            r.Month = static_cast<std::uint16_t>(month);
            r.Year = static_cast<std::uint16_t>(year);
            if (rnd.Chance(0.05)) {
                std::uint16_t d = 0, m = 0, y = 0;
                DayNumberToDate(DayNumber(r.Day, month, year) + rnd.Between(1, 14), d, m, y);
                r.EndDay = d, r.EndMonth = m, r.EndYear = y;
            }
        }
        const bool periodic = r.Month == 0 || r.Year == 0;
        char time[6];
        std::snprintf(time, sizeof time, "%02d:%02d", rnd.Between(7, 20), rnd.Below(4) * 15);
        r.Time = rnd.Chance(0.7) ? std::string(time) : std::string("     ");
        r.EndTime = rnd.Chance(0.4) ? std::string(time) : std::string("     ");
        r.RemindBefore = static_cast<std::uint16_t>(rnd.Chance(0.5) ? 3 : rnd.Below(8));
        r.RemindAfter = static_cast<std::uint16_t>(rnd.Below(3));
        // Acknowledged periodic appointments exist only within their window (the
        // reminder re-activates the others), so only one-off ones are 'Q' here.
        const int state = rnd.Below(100);
        r.State = state < 5 ? 'L' : (!periodic && state < 20 ? 'Q' : 'A');
        if (r.State == 'Q') {
            r.AckDate = "10.05.2026 09:15";
            r.Modifier = kBenchUser;
        }
        std::string text = rnd.Pick(Subjects()) + " " + std::to_string(rnd.Below(1000));
        std::string memoText = rnd.Chance(0.2) ? MemoText(rnd) : std::string();
        if (rnd.Chance(0.02)) {
            const char* password = rnd.Chance(0.75) ? kBenchPassword : "anders";
            r.Secret = CheckValue(password);
            text = EncipherText(text, password);
            if (!memoText.empty()) {
                memoText = EncipherText(memoText, password);
            }
        }
        r.Text = text;
        const int owner = rnd.Below(100);
        r.Owner = owner < 85 ? "anna" : (owner < 95 ? "Web-anna" : "bernd");
        r.KontId = rnd.Chance(0.1) ? rnd.Between(1, kBenchContacts) : 0;
        r.KalId = id;
        if (!memoText.empty()) {
            r.MemoId = nextMemoId++;
            WriteChain(memo, rnd, r.MemoId, r.State, memoText);
        }
        char rec[kKalRecLen];
        FormatKalRecord(r, rec);
        kal.Put(rec, kKalRecLen);
    }

    std::string ids = IdFileContent();
    PutNumber(ids.data() + kMemoIdOffset, 6, nextMemoId);
    PutNumber(ids.data() + kKontIdOffset, 6, kBenchContacts + 1);
    PutNumber(ids.data() + kKalIdOffset, 6, appointments + 1);
    Writer(dir + "next_id.db").Put(ids);
}

struct FixedBenchClock {
    FixedBenchClock() { Clock::Fix(QDateTime(QDate(2026, 5, 10), QTime(12, 0))); }
};

std::unique_ptr<TDataBase> OpenAt(const std::string& dir) {
    static FixedBenchClock clock;
    auto db = std::make_unique<TDataBase>();
    db->SetDirectory(dir);
    if (!db->Open(5000)) {
        throw std::runtime_error("cannot open " + dir);
    }
    db->SetSession(kBenchPassword, kBenchUser);
    return db;
}

// Removes the working copies when the program ends.
struct WorkingCopies {
    std::vector<std::string> dirs;
    ~WorkingCopies() {
        std::error_code ec;
        for (const std::string& d : dirs) {
            fs::remove_all(d, ec);
        }
    }
};

} // namespace

const std::string& BenchDatabase(int appointments) {
    static std::map<int, std::string> ready;
    auto it = ready.find(appointments);
    if (it != ready.end()) {
        return it->second;
    }
    const fs::path dir =
        fs::path("/tmp/mirvalo-bench-cache") / (std::string(kGeneratorVersion) + "-" + std::to_string(appointments));
    if (!fs::exists(dir / "next_id.db")) {
        // Generate beside the cache entry and rename, so an interrupted run never
        // leaves a half-written database behind to be reused.
        const fs::path tmp = dir.string() + ".tmp-" + std::to_string(::getpid());
        fs::create_directories(tmp);
        Generate(tmp.string() + "/", appointments);
        std::error_code ec;
        fs::rename(tmp, dir, ec);
        if (ec) {
            fs::remove_all(tmp, ec); // another run got there first
        }
    }
    return ready.emplace(appointments, dir.string() + "/").first->second;
}

TDataBase& OpenBenchDatabase(int appointments) {
    static std::map<int, std::unique_ptr<TDataBase>> open;
    auto& db = open[appointments];
    if (!db) {
        db = OpenAt(BenchDatabase(appointments));
    }
    return *db;
}

TDataBase& OpenWorkingCopy(int appointments) {
    static WorkingCopies copies;
    static std::map<int, std::unique_ptr<TDataBase>> open;
    auto& db = open[appointments];
    if (!db) {
        const std::string dir =
            "/tmp/mirvalo-bench-work-" + std::to_string(::getpid()) + "-" + std::to_string(appointments) + "/";
        fs::create_directories(dir);
        copies.dirs.push_back(dir);
        for (const char* name : {"next_id.db", "kalender.db", "memo.db", "kontakte.db"}) {
            fs::copy_file(BenchDatabase(appointments) + name, dir + name, fs::copy_options::overwrite_existing);
        }
        db = OpenAt(dir);
    }
    return *db;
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
                         const std::function<int()>& op) {
    double opTotal = 0;
    double floorTotal = 0;
    double opMin = std::numeric_limits<double>::max();
    double floorMin = std::numeric_limits<double>::max();
    std::uint64_t allocated = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double floor = SequentialReadSeconds(scanned);
        floorTotal += floor;
        floorMin = std::min(floorMin, floor);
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
    state.counters["floor_ms"] = floorTotal / n * 1e3;
    state.counters["x_floor"] = opTotal / floorTotal;
    state.counters["x_floor_min"] = opMin / floorMin;
    state.counters["alloc_x_file"] =
        static_cast<double>(allocated) / n / static_cast<double>(std::max<std::int64_t>(1, FileBytes(scanned)));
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
