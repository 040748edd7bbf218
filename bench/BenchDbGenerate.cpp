// The database generator of the store benchmarks: n appointments and 10,000
// contacts written straight in the record format, in one of two mixes.
#include "BenchDbGenerate.h"

#include "dates/Helper.h"
#include "platform/Cp1252.h"
#include "store/Cipher.h"
#include "store/RecordFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace mirvalo::bench {

namespace {

// The source literals are UTF-8, while the records hold Windows-1252, where each character is one
// byte. Converting up front means later code may count and cut bytes, as MemoText does, without
// splitting an umlaut.
std::vector<std::string> Cp1252List(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* s : utf8) {
        out.push_back(Utf8ToCp1252(s));
    }
    return out;
}

const std::vector<std::string>& Surnames() {
    // A function-local static, so the conversion runs on the first call and not for each record.
    // The lists that follow work the same way, and Pick hands out references into them. Adding or
    // removing an entry changes what the same random number selects, and so the generated files:
    // kGeneratorVersion in BenchDb.cpp must then be raised.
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

// The single source of chance for a whole run. Every helper takes exactly one number from the
// engine, so one more or one fewer call anywhere shifts everything generated after it for the same
// seed.
class Random {
public:
    explicit Random(std::uint64_t seed) : rng_(seed) {}
    // Gives 0 to n - 1. n must be positive: zero would divide by zero, and a negative n would turn
    // into a huge unsigned divisor.
    int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // The upper 53 bits, scaled by 2^-53, give an evenly spaced double from 0 up to but not
    // including 1. So a p of 0 never hits and a p of 1 always does.
    bool Chance(double p) { return static_cast<double>(rng_() >> 11) * 0x1.0p-53 < p; }
    // The list must not be empty, because its size becomes the divisor in Below.
    template <typename T> const T& Pick(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))];
    }

private:
    std::mt19937_64 rng_;
};

// Appends whole records through a buffer of its own and writes it in 4 MiB
// calls. (A stdio stream handed a null buffer picks its own size, 4 KiB, so
// the file would be written in 4 KiB pieces.)
class Writer {
public:
    explicit Writer(const std::string& path)
        : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
        if (fd_ < 0) {
            throw std::runtime_error("cannot write " + path);
        }
        // Put flushes before the buffer would pass this size, so with records far smaller than 4
        // MiB the string never has to grow again.
        buffer_.reserve(kBufferBytes);
    }
    ~Writer() {
        if (fd_ >= 0) {
            ::close(fd_); // only on the way out of a failure: Close writes the rest
        }
    }
    // A copy would own the same descriptor, and both destructors would close it.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void Put(const char* data, std::size_t n) {
        // Flushing happens before the append, so a record is never divided between two fills of
        // the buffer.
        if (buffer_.size() + n > kBufferBytes) {
            Flush();
        }
        buffer_.append(data, n);
    }
    void Put(const std::string& s) { Put(s.data(), s.size()); }
    void Close() {
        // The destructor does not write the buffer, so without this call the last records, or the
        // whole of a small file, would be lost. If Flush throws, fd_ is still set and the
        // destructor closes it.
        Flush();
        const int fd = fd_;
        // Cleared before the result of the close is known: when the throw below unwinds, the
        // destructor must not close the same number again. Close is therefore good for one call
        // only.
        fd_ = -1;
        if (::close(fd) != 0) {
            throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
        }
    }

private:
    static constexpr std::size_t kBufferBytes = 4u << 20;

    void Flush() {
        const char* p = buffer_.data();
        std::size_t left = buffer_.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // A return of zero counts as a failure too, otherwise the loop could spin without
            // getting further. A short write is no failure: the pointer moves on and the rest is
            // written in the next round.
            if (n <= 0) {
                throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

    std::string path_;
    int fd_;
    std::string buffer_;
};

// The number of chunks is drawn first and then a length that needs that many, so chains of one to
// four chunks are about equally frequent. With chunks = 3 the length lies between 2 *
// kMemoChunkLen + 1 and 3 * kMemoChunkLen, before trailing blanks are trimmed. The result is never
// empty, since the callers take an empty string to mean no memo.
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
    // The loop stops at or beyond the length, so this only ever shortens, possibly in mid-word or
    // between \r and \n. The trimming below removes such a leftover \r.
    memo.resize(static_cast<std::size_t>(length));
    // The cast matters: where char is signed, umlauts are negative, would compare as less than
    // 0x20 and be cut off as if they were blanks.
    while (!memo.empty() && static_cast<unsigned char>(memo.back()) <= 0x20) {
        memo.pop_back();
    }
    return memo.empty() ? std::string("Notiz") : memo;
}

// Appends a memo chain; now and then with a dead chunk behind it, as a memo
// that was shortened leaves one.
void WriteChain(Writer& memo, Random& rnd, std::int32_t memoId, char state, const std::string& text) {
    // The cutting works on the stored form, not on the text passed in. All pieces carry the same
    // memoId and state and are written one after another, in text order.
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

// A string and not a number, so leading zeros survive in postcodes and telephone numbers.
std::string Digits(Random& rnd, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += static_cast<char>('0' + rnd.Below(10));
    }
    return s;
}

// Ids run from 1 without gaps, which lets SetTextAndMemo pick any number up to kBenchContacts as a
// contact. nextMemoId is passed by reference because the appointments go on numbering where the
// contacts stop.
void WriteContacts(Writer& kont, Writer& memo, Random& rnd, std::int32_t& nextMemoId) {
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
        // Has to be settled before the memo is written, as the chain takes over the state of its
        // contact.
        k.State = rnd.Chance(0.03) ? 'L' : 'A';
        k.KontId = id;
        if (rnd.Chance(0.15)) {
            k.MemoId = nextMemoId++;
            WriteChain(memo, rnd, k.MemoId, k.State, MemoText(rnd));
        }
        FormatKontRecord(k, line);
        kont.Put(line, kKontRecLen);
    }
}

// A span of 1 to 14 days after the start.
void SetSpan(Random& rnd, TKalRec& r) {
    std::uint16_t d = 0, m = 0, y = 0;
    // Going through the day number carries the end over month and year boundaries: 28.12.2028 plus
    // 5 days is 02.01.2029. Day, month and year of the start must already be filled in.
    DayNumberToDate(DayNumber(r.Day, r.Month, r.Year) + rnd.Between(1, 14), d, m, y);
    r.EndDay = d, r.EndMonth = m, r.EndYear = y;
}

void SetTimesAndWindow(Random& rnd, TKalRec& r) {
    char time[6];
    std::snprintf(time, sizeof time, "%02d:%02d", rnd.Between(7, 20), rnd.Below(4) * 15);
    // Start and end share the one drawn time, so when both are set they are equal, and an end may
    // also stand without a start. A missing time is five blanks, as wide as "07:15".
    r.Time = rnd.Chance(0.7) ? std::string(time) : std::string("     ");
    r.EndTime = rnd.Chance(0.4) ? std::string(time) : std::string("     ");
    // The other half is drawn from 0 to 7 and hits 3 as well, so 3 comes up in about 56 % of the
    // records (50 + 50 / 8).
    r.RemindBefore = static_cast<std::uint16_t>(rnd.Chance(0.5) ? 3 : rnd.Below(8));
    r.RemindAfter = static_cast<std::uint16_t>(rnd.Below(3));
}

// Fills what both mixes give alike: text, memo (enciphered with the text), owner
// and contact. The memo text is returned.
std::string SetTextAndMemo(Random& rnd, TKalRec& r, double memoChance) {
    std::string text = rnd.Pick(Subjects()) + " " + std::to_string(rnd.Below(1000));
    std::string memoText = rnd.Chance(memoChance) ? MemoText(rnd) : std::string();
    // Of 100,000 appointments about 2,000 are enciphered, some 1,500 with kBenchPassword and 500
    // with the other password. Text and memo share one password, so the one check value in Secret
    // serves both.
    if (rnd.Chance(0.02)) {
        const char* password = rnd.Chance(0.75) ? kBenchPassword : "anders";
        r.Secret = CheckValue(password);
        text = EncipherText(text, password);
        // An empty memo is passed on untouched, because GenerateBenchDatabase takes empty to mean
        // that no chain is to be written.
        if (!memoText.empty()) {
            memoText = EncipherText(memoText, password);
        }
    }
    r.Text = text;
    const int owner = rnd.Below(100);
    // 85 % anna, 10 % Web-anna, 5 % bernd.
    r.Owner = owner < 85 ? "anna" : (owner < 95 ? "Web-anna" : "bernd");
    r.KontId = rnd.Chance(0.1) ? rnd.Between(1, kBenchContacts) : 0;
    return memoText;
}

// 1996 to 2035, 96 % one-off (5 % of them spans), 1 % monthly, 3 % yearly; only
// one-off appointments acknowledged.
std::string SpreadAppointment(Random& rnd, TKalRec& r) {
    const double kind = rnd.Below(1000) / 1000.0;
    const int year = rnd.Between(1996, 2035);
    const int month = rnd.Between(1, 12);
    r.Day = static_cast<std::uint16_t>(rnd.Between(1, DaysInMonth(month, year)));
    if (kind < 0.01) { // monthly
        // Month and Year are left as TKalRec sets them up, and the test for periodic below relies
        // on that being zero. Days 29 to 31 occur here, which not every month has;
        // DenseAppointment stops at 28.
        r.Day = static_cast<std::uint16_t>(rnd.Between(1, 31));
    } else if (kind < 0.04) { // yearly
        r.Month = static_cast<std::uint16_t>(month);
        // 2023 is not a leap year, so no yearly appointment falls on 29 February.
        r.Day = static_cast<std::uint16_t>(rnd.Between(1, DaysInMonth(month, 2023)));
    } else {
        r.Month = static_cast<std::uint16_t>(month);
        r.Year = static_cast<std::uint16_t>(year);
        if (rnd.Chance(0.05)) {
            SetSpan(rnd, r);
        }
    }
    const bool periodic = r.Month == 0 || r.Year == 0;
    SetTimesAndWindow(rnd, r);
    // Acknowledged periodic appointments exist only within their window (the
    // reminder re-activates the others), so only one-off ones are 'Q' here.
    const int state = rnd.Below(100);
    // 5 % 'L' in either case. The values 5 to 19 give 'Q' to one-off appointments, 15 %, but fall
    // through to 'A' for periodic ones.
    r.State = state < 5 ? 'L' : (!periodic && state < 20 ? 'Q' : 'A');
    if (r.State == 'Q') {
        r.AckDate = "10.05.2026 09:15";
        r.Modifier = kBenchUser;
    }
    return SetTextAndMemo(rnd, r, 0.2);
}

std::string AckDateBefore(Random& rnd, int dayNumber) {
    std::uint16_t d = 0, m = 0, y = 0;
    DayNumberToDate(dayNumber, d, m, y);
    char text[32]; // 16 used
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", d, m, y, rnd.Between(7, 21), rnd.Below(60));
    return text;
}

// The mix of a calendar in use around today (10 May 2026): one-off appointments
// in 2024 to 2028, so any one year holds about a fifth of them; 80 % one-off (5 %
// of them spans), 8 % monthly, 12 % yearly. A third of the periodic ones are
// acknowledged, half of those with a memo; most of them lie outside their
// window today, so the first reminder re-activates them. Past one-off
// appointments are mostly acknowledged, later ones mostly waiting.
std::string DenseAppointment(Random& rnd, TKalRec& r) {
    // Must be the same day as the one FixBenchClock sets in BenchDb.cpp, or the shares of past and
    // later appointments no longer fit the clock.
    static const int today = DayNumber(10, 5, 2026);
    const int kind = rnd.Below(1000);
    bool periodic = true;
    if (kind < 80) { // monthly
        r.Day = static_cast<std::uint16_t>(rnd.Between(1, 28));
    } else if (kind < 200) { // yearly
        const int month = rnd.Between(1, 12);
        r.Month = static_cast<std::uint16_t>(month);
        r.Day = static_cast<std::uint16_t>(rnd.Between(1, DaysInMonth(month, 2023)));
    } else {
        periodic = false;
        const int year = rnd.Between(2024, 2028);
        const int month = rnd.Between(1, 12);
        r.Day = static_cast<std::uint16_t>(rnd.Between(1, DaysInMonth(month, year)));
        r.Month = static_cast<std::uint16_t>(month);
        r.Year = static_cast<std::uint16_t>(year);
        if (rnd.Chance(0.05)) {
            SetSpan(rnd, r);
        }
    }
    SetTimesAndWindow(rnd, r);
    const int state = rnd.Below(300);
    // Stands for periodic appointments only, which have no single date to go by; the one-off
    // branch replaces it.
    int ackDay = today - rnd.Between(1, 365);
    if (periodic) {
        // Out of 300: 100 'Q', 15 'L' and 185 'A'.
        r.State = state < 100 ? 'Q' : (state < 115 ? 'L' : 'A');
    } else {
        const int day = DayNumber(r.Day, r.Month, r.Year);
        const bool past = day < today;
        // Out of 300, 15 are 'L' either way. A past appointment is 'Q' for 15 to 284, which is 90
        // %, a later one only for 15 to 29, which is 5 %; the rest are 'A'.
        r.State = state < 15 ? 'L' : (state < (past ? 285 : 30) ? 'Q' : 'A');
        // Acknowledged up to a week before the appointment, but on no day after today. One on
        // 02.03.2026 with a draw of 5 gets 25.02.2026; one on 20.05.2026 with a draw of 3 counts
        // from today and gets 07.05.2026.
        ackDay = std::min(day, today) - rnd.Below(8);
    }
    if (r.State == 'Q') {
        r.AckDate = AckDateBefore(rnd, ackDay);
        r.Modifier = rnd.Chance(0.85) ? kBenchUser : "bernd";
    }
    // Acknowledged periodic appointments are about 6.7 % of all, so 0.067 * 0.5 + 0.933 * 0.232
    // gives a memo to about a quarter of the whole.
    return SetTextAndMemo(rnd, r, periodic && r.State == 'Q' ? 0.5 : 0.232);
}

} // namespace

// The name becomes part of the cache folder and of the keys in BenchDb.cpp, so each mix needs its
// own; two with the same name would share one database.
const char* MixName(BenchMix mix) {
    return mix == BenchMix::Dense ? "dense" : "spread";
}

void GenerateBenchDatabase(const std::string& dir, int appointments, BenchMix mix) {
    // The same seed for both mixes: the contacts come out alike.
    Random rnd(0x4D69727661ULL + static_cast<std::uint64_t>(appointments));
    Writer kal(dir + "kalender.db");
    Writer memo(dir + "memo.db");
    Writer kont(dir + "kontakte.db");
    kal.Put(KalHeader());
    memo.Put(MemoHeader());
    kont.Put(KontHeader());
    std::int32_t nextMemoId = 1;
    // Runs before anything that depends on the mix draws a number, which is what keeps the
    // contacts equal for both mixes.
    WriteContacts(kont, memo, rnd, nextMemoId);

    char rec[kKalRecLen];
    for (int id = 1; id <= appointments; ++id) {
        TKalRec r;
        // The mix functions return the memo text instead of writing it, since the memo id is given
        // out here. The id has to be in the record before FormatKalRecord runs.
        const std::string memoText = mix == BenchMix::Dense ? DenseAppointment(rnd, r) : SpreadAppointment(rnd, r);
        r.KalId = id;
        if (!memoText.empty()) {
            r.MemoId = nextMemoId++;
            WriteChain(memo, rnd, r.MemoId, r.State, memoText);
        }
        FormatKalRecord(r, rec);
        kal.Put(rec, kKalRecLen);
    }

    std::string ids = IdFileContent();
    // The counters hold the next id to give out, not the last one used: contacts end at 10000, so
    // theirs is 10001. nextMemoId already stands one past the last memo.
    PutNumber(ids.data() + kMemoIdOffset, 6, nextMemoId);
    PutNumber(ids.data() + kKontIdOffset, 6, kBenchContacts + 1);
    PutNumber(ids.data() + kKalIdOffset, 6, appointments + 1);
    Writer next(dir + "next_id.db");
    next.Put(ids);
    next.Close();
    // Each writer may still hold up to 4 MiB of records that only Close puts in the file. A
    // failure throws out of here before BenchDatabase renames the folder, so an incomplete
    // database does not become the cached one.
    kal.Close();
    memo.Close();
    kont.Close();
}

} // namespace mirvalo::bench
