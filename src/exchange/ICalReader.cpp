/*
 * Reads iCalendar text line by line and produces the rows of the import table. ReadICalendar
 * tracks which component a line belongs to and gathers an event's properties in an EventState;
 * when the event ends, Reader::Finish turns it into rows. Finish converts the start and end to
 * local wall time, then calls Emit for a single event or Recurrence for one with a rule, which
 * calls Emit once or once per date. Between these steps times travel as wall seconds, a count that
 * splits into whole days and seconds of the day. Reader lives for one read and keeps zones and row
 * texts cached across events.
 */
#include "exchange/ICalReader.h"

#include "dates/Helper.h"
#include "exchange/ICalText.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <libical/ical.h>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

namespace mirvalo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Does not check its input; callers run AllDigits over the same range first.
int Digits(std::string_view s, std::size_t pos, std::size_t n) {
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

bool AllDigits(std::string_view s, std::size_t pos, std::size_t n) {
    // A range past the end counts as "no digits", so callers can probe optional parts without
    // testing the length themselves.
    if (pos + n > s.size()) {
        return false;
    }
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (!IsDigit(s[i])) {
            return false;
        }
    }
    return true;
}

struct Param {
    std::string_view name;
    std::string_view value; // without enclosing quotes
};

// A content line split at the first ":" outside double quotes.
struct ContentLine {
    std::string_view name; // before the first ";" or ":"
    std::vector<Param> params;
    std::string_view value;
};

// Splits without copying: name, parameters and value are views into the line and last only as long
// as its bytes. DTSTART;TZID="A:B":20240105 gives the name DTSTART, the parameter TZID with value
// A:B, and the value 20240105. A line without a ":" that ends its head is refused.
bool SplitLine(std::string_view line, ContentLine& out) {
    out.params.clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n && line[i] != ';' && line[i] != ':') {
        ++i;
    }
    if (i == n) {
        return false;
    }
    out.name = line.substr(0, i);
    while (i < n && line[i] == ';') {
        ++i;
        const std::size_t start = i;
        std::size_t eq = std::string_view::npos;
        bool quoted = false;
        while (i < n && (quoted || (line[i] != ';' && line[i] != ':'))) {
            // Inside quotes ";" and ":" belong to the value, and a "=" there does not separate the
            // name.
            if (line[i] == '"') {
                quoted = !quoted;
            } else if (line[i] == '=' && eq == std::string_view::npos && !quoted) {
                eq = i;
            }
            ++i;
        }
        // A parameter without "=" is skipped and the rest of the line is still used.
        if (eq != std::string_view::npos) {
            std::string_view value = line.substr(eq + 1, i - eq - 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            out.params.push_back({line.substr(start, eq - start), value});
        }
    }
    if (i >= n || line[i] != ':') {
        return false;
    }
    out.value = line.substr(i + 1);
    return true;
}

std::string_view ParamValue(const ContentLine& line, std::string_view name) {
    for (const Param& p : line.params) {
        // Clearing bit 0x20 makes letters compare without regard to case. The first match wins,
        // and a missing parameter looks the same as an empty one.
        if (p.name.size() == name.size() && std::equal(p.name.begin(), p.name.end(), name.begin(),
                                                       [](char a, char b) { return (a & ~0x20) == (b & ~0x20); })) {
            return p.value;
        }
    }
    return {};
}

// A date with an optional time. Without hasTime it means a whole day; with it, utc or tzid names
// the zone, and if neither is set the time is floating. An invalid date marks the whole value as
// unusable.
struct Moment {
    QDate date;
    QTime time;
    bool hasTime = false;
    bool utc = false;
    std::string tzid;
    bool Valid() const { return date.isValid(); }
};

// Takes "20240105", "20240105T0930" and "20240105T093000", the last two also with "Z". Anything
// unreadable comes back with an invalid date, which callers test through Valid.
Moment ParseMoment(std::string_view value, std::string_view tzid) {
    Moment m;
    while (!value.empty() && static_cast<unsigned char>(value.back()) <= ' ') {
        value.remove_suffix(1);
    }
    while (!value.empty() && static_cast<unsigned char>(value.front()) <= ' ') {
        value.remove_prefix(1);
    }
    if (!AllDigits(value, 0, 8)) {
        return m;
    }
    m.date = QDate(Digits(value, 0, 4), Digits(value, 4, 2), Digits(value, 6, 2));
    if (!m.date.isValid() || m.date.year() < 1) {
        m.date = QDate();
        return m;
    }
    if (value.size() >= 13 && value[8] == 'T' && AllDigits(value, 9, 4)) {
        // A leap second of 60 would make QTime invalid and lose the event, so it is lowered to 59.
        const int seconds = AllDigits(value, 13, 2) ? Digits(value, 13, 2) : 0;
        m.time = QTime(Digits(value, 9, 2), Digits(value, 11, 2), std::min(seconds, 59));
        if (!m.time.isValid()) {
            // An impossible time such as 25:00 discards the date too, rather than passing the
            // value off as a whole day.
            m.date = QDate();
            return m;
        }
        m.hasTime = true;
        m.utc = value.back() == 'Z';
        // A "Z" takes precedence over a TZID parameter, so the two are not both set.
        if (!m.utc && !tzid.empty()) {
            m.tzid.assign(tzid);
        }
    }
    return m;
}

// A DURATION value in seconds ("P1D", "-PT1H30M", "P1W"); false when unreadable.
bool ParseDuration(std::string_view v, qint64& seconds, bool& hasDays, qint64& days) {
    // Days are returned beside the total because TriggerDays needs to know whether days were
    // written at all: "-P1DT12H" gives -129600 seconds and -1 day, while "-PT36H" gives the same
    // seconds with hasDays false.
    seconds = 0;
    days = 0;
    hasDays = false;
    std::size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) {
        negative = v[i] == '-';
        ++i;
    }
    if (i >= v.size() || v[i] != 'P') {
        return false;
    }
    ++i;
    bool inTime = false;
    bool any = false;
    qint64 timePart = 0;
    while (i < v.size()) {
        if (v[i] == 'T') {
            inTime = true;
            ++i;
            continue;
        }
        qint64 number = 0;
        std::size_t start = i;
        // Nine digits at most keep a number small enough for the multiplications below; a tenth
        // digit is then taken for the unit and the value is refused.
        while (i < v.size() && IsDigit(v[i]) && i - start < 9) {
            number = number * 10 + (v[i] - '0');
            ++i;
        }
        if (i == start || i >= v.size()) {
            return false;
        }
        const char unit = v[i++];
        any = true;
        // The "T" decides what a letter means: "M" is minutes after it, and before it (months) it
        // is refused, as a month has no fixed length in seconds.
        if (!inTime && unit == 'W') {
            days += number * 7;
            hasDays = true;
        } else if (!inTime && unit == 'D') {
            days += number;
            hasDays = true;
        } else if (inTime && unit == 'H') {
            timePart += number * 3600;
        } else if (inTime && unit == 'M') {
            timePart += number * 60;
        } else if (inTime && unit == 'S') {
            timePart += number;
        } else {
            return false;
        }
    }
    // A bare "P" or "PT" has no amount and is not a duration of zero.
    if (!any) {
        return false;
    }
    seconds = days * 86400 + timePart;
    if (negative) {
        seconds = -seconds;
        days = -days;
    }
    return true;
}

constexpr qint64 kDay = 86400;

// Whole days and the seconds of the day of a wall time (see WallSeconds).
qint64 DayOf(qint64 wall) {
    // Division in C++ rounds toward zero, so times before day 0 need one day less: -1 gives day -1
    // and second 86399, while -86400 divides evenly and stays day -1.
    return wall / kDay - (wall % kDay < 0 ? 1 : 0);
}

int SecondOfDay(qint64 wall) {
    return static_cast<int>(wall - DayOf(wall) * kDay);
}

// Fills the field from its right end with leading zeros and moves the caller's pointer past it.
// Digits beyond the width are dropped, so the buffer cannot overrun; value must not be negative.
void PutDigits(char16_t*& out, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

// "dd.mm.yyyy" of a wall time.
QString DateText(qint64 wall) {
    int y = 0;
    int m = 0;
    int d = 0;
    // 2440588 is the Julian day of 1 January 1970, the day 0 of wall times.
    QDate::fromJulianDay(DayOf(wall) + 2440588).getDate(&y, &m, &d);
    char16_t buf[10];
    char16_t* out = buf;
    PutDigits(out, d, 2);
    *out++ = u'.';
    PutDigits(out, m, 2);
    *out++ = u'.';
    // The year is brought into 0 to 9999 because the buffer has exactly four places for it.
    PutDigits(out, ((y % 10000) + 10000) % 10000, 4);
    return QString(reinterpret_cast<const QChar*>(buf), 10);
}

// "hh:mm" of a wall time.
QString TimeText(qint64 wall) {
    const int s = SecondOfDay(wall);
    char16_t buf[5];
    char16_t* out = buf;
    PutDigits(out, s / 3600, 2);
    *out++ = u':';
    PutDigits(out, s / 60 % 60, 2);
    return QString(reinterpret_cast<const QChar*>(buf), 5);
}

// What has been read of one event so far. Duration and rule stay as text since properties may come
// in any order and both can only be applied once the start is known. An alarm of -1 means none,
// because 0 is a real value.
struct EventState {
    Moment start;
    Moment end;
    std::string duration;
    std::string rrule;
    std::vector<Moment> exdates;
    int alarm = -1;
    QString summary;
    QString location;
    QString description;
};

// By setting, libical may abort the program on an error; a malformed rule in a file must not do
// that. The switch is global to the library, so it is set once, even with several threads.
void EnsureLibicalQuiet() {
    static std::once_flag once;
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

bool ArrayEmpty(const short* a) {
    // A rule part that was not given holds the end mark in its first place.
    return a[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

bool ArrayIs(const short* a, int value) {
    return a[0] == value && a[1] == ICAL_RECURRENCE_ARRAY_MAX;
}

// The entries of one of libical's BY arrays, up to its end mark.
std::span<const short> Entries(const short* a, int size) {
    int n = 0;
    // The size also bounds the search, so a completely filled array is not read past its end.
    while (n < size && a[n] != ICAL_RECURRENCE_ARRAY_MAX) {
        ++n;
    }
    return {a, static_cast<std::size_t>(n)};
}

// Whether a rule asks for a weekday no month or year has ("the 8th Saturday of
// March"), or numbers weekdays in a rule that repeats more often than monthly,
// which iCalendar does not allow ("every hour on the last Sunday" is never met).
bool ImpossibleWeekdayOrdinal(const icalrecurrencetype& r) {
    const bool inMonth =
        r.freq == ICAL_MONTHLY_RECURRENCE || (r.freq == ICAL_YEARLY_RECURRENCE && !ArrayEmpty(r.by_month));
    // Relies on libical ordering its frequencies from secondly up to yearly. A weekday without a
    // number has position 0 and passes even the limit 0. "8SA" in March has position 8 against 5
    // and is impossible; "-1SU" counts as 1.
    const int limit = r.freq < ICAL_MONTHLY_RECURRENCE ? 0 : inMonth ? 5 : 53;
    for (const short day : Entries(r.by_day, ICAL_BY_DAY_SIZE)) {
        if (std::abs(icalrecurrencetype_day_position(day)) > limit) {
            return true;
        }
    }
    return false;
}

// Whether a rule asks for a day of the month none of its months has ("the
// 30th of February").
bool ImpossibleMonthDay(const icalrecurrencetype& r) {
    const std::span<const short> monthDays = Entries(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const std::span<const short> months = Entries(r.by_month, ICAL_BY_MONTH_SIZE);
    if (monthDays.empty() || months.empty()) {
        return false;
    }
    for (const short m : months) {
        const int month = icalrecurrencetype_month_month(m);
        if (month < 1 || month > 12) {
            return false; // a calendar other than ours: not judged here
        }
        const int longest = DaysInMonth(month, 2024); // a leap year's months are the longest
        // Negative days count from the month's end and need the same length. Day 30 with February
        // alone fails against 29; with February and March it fits March, and one fitting month is
        // enough.
        if (std::any_of(monthDays.begin(), monthDays.end(), [&](short d) { return std::abs(d) <= longest; })) {
            return false;
        }
    }
    return true;
}

// At most how many dates one period of the rule holds: every date of the set
// matches each of the rule's parts, so the smallest count a part allows bounds
// it. A rule without such parts takes its one day from the start.
int SetSizeBound(const icalrecurrencetype& r) {
    // A rule FREQ=MONTHLY with BYDAY=MO,TU starts at 31 days and is cut to 2 * 5 = 10; BYHOUR=9,17
    // doubles that to 20. The result may be too high but must not be too low, or a rule that has
    // dates would be taken for impossible.
    const auto count = [](const short* a, int size) { return static_cast<int>(Entries(a, size).size()); };
    const int months = count(r.by_month, ICAL_BY_MONTH_SIZE);
    const int weeks = count(r.by_week_no, ICAL_BY_WEEKNO_SIZE);
    const int yearDays = count(r.by_year_day, ICAL_BY_YEARDAY_SIZE);
    const int monthDays = count(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const int weekDays = count(r.by_day, ICAL_BY_DAY_SIZE);
    int days = 1;
    if (r.freq == ICAL_YEARLY_RECURRENCE || r.freq == ICAL_MONTHLY_RECURRENCE || r.freq == ICAL_WEEKLY_RECURRENCE) {
        const bool yearly = r.freq == ICAL_YEARLY_RECURRENCE;
        const int span = yearly ? 366 : r.freq == ICAL_MONTHLY_RECURRENCE ? 31 : 7;
        const int weeksInSpan = yearly ? 53 : r.freq == ICAL_MONTHLY_RECURRENCE ? 5 : 1;
        if (months > 0 || weeks > 0 || yearDays > 0 || monthDays > 0 || weekDays > 0) {
            days = span;
            if (yearly && months > 0) {
                days = std::min(days, 31 * months);
            }
            if (weeks > 0) {
                days = std::min(days, 7 * weeks);
            }
            if (yearDays > 0) {
                days = std::min(days, yearDays);
            }
            if (monthDays > 0) {
                // A yearly rule can meet each listed day of the month once in every month, hence
                // the factor 12.
                days = std::min(days, monthDays * (yearly ? 12 : 1));
            }
            if (weekDays > 0) {
                days = std::min(days, weekDays * weeksInSpan);
            }
        }
    }
    // Hours, minutes and seconds multiply the set only where the rule repeats
    // less often than they do.
    const auto times = [&](const short* a, int size, bool expands) {
        // A part that is not given contributes the one value of the start, so the factor is at
        // least 1.
        return expands ? std::max(1, count(a, size)) : 1;
    };
    return days * times(r.by_hour, ICAL_BY_HOUR_SIZE, r.freq >= ICAL_DAILY_RECURRENCE) *
           times(r.by_minute, ICAL_BY_MINUTE_SIZE, r.freq >= ICAL_HOURLY_RECURRENCE) *
           times(r.by_second, ICAL_BY_SECOND_SIZE, r.freq >= ICAL_MINUTELY_RECURRENCE);
}

// Whether every position the rule picks from its set lies beyond the set.
bool ImpossibleSetPosition(const icalrecurrencetype& r) {
    const std::span<const short> positions = Entries(r.by_set_pos, ICAL_BY_SETPOS_SIZE);
    if (positions.empty()) {
        return false;
    }
    const int bound = SetSizeBound(r);
    // Negative positions count from the end, so only the distance matters. With FREQ=MONTHLY,
    // BYDAY=MO and position 6 the bound is 5 and nothing can match; one position within the bound
    // keeps the rule.
    return std::none_of(positions.begin(), positions.end(),
                        [bound](short p) { return p != 0 && std::abs(p) <= bound; });
}

// Rules no date satisfies: libical searches centuries for one before it gives
// up, so these are not expanded.
bool NoDateCanMatch(const icalrecurrencetype& r) {
    return ImpossibleWeekdayOrdinal(r) || ImpossibleMonthDay(r) || ImpossibleSetPosition(r);
}

// Turns finished events into rows of the result. It holds references to the options and the
// result, so both must outlive it.
class Reader {
public:
    Reader(const ICalReadOptions& options, ICalReadResult& result)
        : options_(options), result_(result), today_(options.Today.isValid() ? options.Today : Clock::Today()) {}

    // Uses up the event: its texts are moved into the row, so the caller must start the next event
    // with a fresh EventState. An event without a usable start yields no row and is only counted.
    void Finish(EventState& ev) {
        if (!ev.start.Valid()) {
            ++result_.WithoutStart;
            return;
        }
        const qint64 start = Local(ev.start);
        // The length in wall seconds, -1 for no end. Keeping a length instead of an end lets every
        // date of a series reuse it.
        qint64 span = -1;
        bool endIsDate = false;
        // A valid end wins over a duration. An end date without a time is exclusive, which
        // endIsDate passes on to Emit.
        if (ev.end.Valid()) {
            span = Local(ev.end) - start;
            endIsDate = !ev.end.hasTime;
        } else if (!ev.duration.empty()) {
            qint64 seconds = 0;
            qint64 days = 0;
            bool hasDays = false;
            // Negative durations and those of 3650 days or more are ignored, leaving the event
            // without an end.
            if (ParseDuration(ev.duration, seconds, hasDays, days) && seconds >= 0 && seconds < 3650LL * 86400) {
                span = seconds;
                endIsDate = !ev.start.hasTime;
            }
        }
        // An end before the start is dropped, but the event stays.
        if (span < 0) {
            span = -1;
        }

        ICalEvent row;
        if (ev.alarm >= 0) {
            row.Alarm = Cached(alarms_, std::min(ev.alarm, 999), [](int days) { return QString::number(days); });
        }
        row.Summary = std::move(ev.summary);
        row.Location = std::move(ev.location);
        row.Description = std::move(ev.description);

        if (ev.rrule.empty()) {
            Emit(std::move(row), start, span, endIsDate, 'E');
            return;
        }
        Recurrence(ev, row, start, span, endIsDate);
    }

private:
    // The moment as wall-clock time of the local zone; times without a zone
    // (floating) stay as written, as do those of a zone nobody knows.
    qint64 Local(const Moment& m) {
        // A whole day is the same date in every zone; converting its midnight could move it to the
        // day before.
        if (!m.hasTime) {
            return WallSeconds(m.date, QTime(0, 0));
        }
        const qint64 wall = WallSeconds(m.date, m.time);
        const ZoneOffsets* zone = nullptr;
        if (!m.utc) {
            if (m.tzid.empty()) {
                return wall;
            }
            zone = ZoneFor(m.tzid);
            if (zone == nullptr) {
                return wall;
            }
        }
        // Set up at the first time that needs converting; files with only dates or floating times
        // do without it.
        if (!local_) {
            local_ = SharedZoneOffsets(options_.LocalZone);
            if (!local_) {
                local_ = std::make_shared<const ZoneOffsets>(options_.LocalZone);
            }
        }
        // The tables answer away from the clock changes; QDateTime the rest.
        qint64 utc = wall;
        qint64 there = 0;
        // The order matters: UtcOf fills utc before WallAt reads it. For a UTC moment there is no
        // zone and utc already holds the right value.
        if ((zone == nullptr || zone->UtcOf(wall, utc)) && local_->WallAt(utc, there)) {
            return there;
        }
        const QDateTime at(m.date, m.time, zone == nullptr ? QTimeZone::utc() : zone->Zone());
        if (!at.isValid()) {
            return wall;
        }
        const QDateTime local = at.toTimeZone(options_.LocalZone);
        return WallSeconds(local.date(), local.time());
    }

    // Files name the same few zones over and over; looking one up is slow.
    const ZoneOffsets* ZoneFor(std::string_view tzid) {
        if (lastZone_ != nullptr && tzid == lastTzid_) {
            return lastZone_;
        }
        auto it = zones_.find(std::string(tzid));
        if (it == zones_.end()) {
            // Clearing leaves lastTzid_ and lastZone_ pointing to entries that are gone, so
            // nothing may use them before they are set again below.
            if (zones_.size() > 64) {
                zones_.clear();
            }
            it = zones_.emplace(std::string(tzid), SharedZoneOffsetsForTzid(Decode(tzid))).first;
        }
        // The view must refer to the key inside the map, not to the argument, whose text ends with
        // the event. Map entries keep their address when others are added.
        lastTzid_ = it->first;
        lastZone_ = it->second.get();
        return lastZone_;
    }

    // The texts of rows repeat: the same dates, times and alarms come again
    // and again, and a shared copy costs less than a new string.
    template <typename Key, typename Make>
    static const QString& Cached(std::unordered_map<Key, QString>& cache, Key key, Make&& make) {
        // The reference stays valid because these caches only grow, and an unordered_map does not
        // move its entries when it does.
        auto it = cache.find(key);
        if (it == cache.end()) {
            it = cache.emplace(key, make(key)).first;
        }
        return it->second;
    }
    const QString& Date(qint64 wall) {
        // The key is the day, so all times of one day share one text.
        return Cached(dates_, DayOf(wall), [](qint64 day) { return DateText(day * kDay); });
    }
    const QString& Time(qint64 wall) {
        // Seconds are cut off, which leaves at most 1440 different texts.
        return Cached(times_, SecondOfDay(wall) / 60, [](int minute) { return TimeText(minute * 60LL); });
    }

    // Fills in the row's date and time texts and appends it to the result. span is -1 without an
    // end; period 'M' or 'J' blanks out the parts of the start date that repeat.
    void Emit(ICalEvent row, qint64 start, qint64 span, bool endIsDate, char period) {
        row.StartDate = Date(start);
        // A start at midnight shows no time, so it looks like a whole-day event.
        row.StartTime = SecondOfDay(start) == 0 ? QString() : Time(start);
        if (span >= 0) {
            const qint64 end = start + span;
            if (endIsDate || SecondOfDay(end) == 0) {
                // An end date (or a midnight end) is exclusive.
                const qint64 last = end - kDay;
                // Start 5 January with end date 8 January ends on the 7th. If the end falls on the
                // start day itself, the day before would precede the start, so no end date is set.
                if (DayOf(last) >= DayOf(start)) {
                    row.EndDate = Date(last);
                }
            } else {
                row.EndTime = Time(end);
                row.EndDate = Date(end);
            }
            // An empty end date means "same day"; an end time set above is kept.
            if (row.EndDate == row.StartDate) {
                row.EndDate.clear();
            }
        }
        if (period == 'M') {
            row.EndDate.clear();
            // "05.01.2024" becomes "05.00.0000" for monthly and "05.01.0000" for yearly rows. The
            // end date goes because a repeating appointment has none.
            row.StartDate = row.StartDate.left(3) + QStringLiteral("00.0000");
        } else if (period == 'J') {
            row.EndDate.clear();
            row.StartDate = row.StartDate.left(6) + QStringLiteral("0000");
        }
        result_.Events.push_back(std::move(row));
    }

    // Chooses how a rule appears in the table. Unusable rules give one plain row, endless simple
    // ones a monthly or yearly row, other endless ones the first date with a note, and finite ones
    // a row per date. Each way out emits at least one row, so a rule never makes an event vanish.
    void Recurrence(const EventState& ev, ICalEvent& row, qint64 start, qint64 span, bool endIsDate) {
        EnsureLibicalQuiet();
        std::string rule = ev.rrule;
        icalrecurrencetype r = icalrecurrencetype_from_string(rule.c_str());
        icalerrno = ICAL_NO_ERROR;
        if (r.freq == ICAL_NO_RECURRENCE || r.freq < ICAL_SECONDLY_RECURRENCE || r.freq > ICAL_YEARLY_RECURRENCE ||
            NoDateCanMatch(r)) {
            ++result_.IgnoredRules;
            Emit(std::move(row), start, span, endIsDate, 'E');
            return;
        }
        // Endless means neither COUNT nor UNTIL was given.
        const bool endless = r.count == 0 && icaltime_is_null_time(r.until);
        // Plain means the rule repeats on the start's own day and nothing else: for a start on the
        // 5th, BYMONTHDAY=5 is still plain and BYMONTHDAY=6 is not. Only this shape fits a record
        // that holds just a day, or a day and a month.
        const bool plainShape = r.interval <= 1 && ArrayEmpty(r.by_day) && ArrayEmpty(r.by_set_pos) &&
                                ArrayEmpty(r.by_year_day) && ArrayEmpty(r.by_week_no) && ArrayEmpty(r.by_hour) &&
                                ArrayEmpty(r.by_minute) && ArrayEmpty(r.by_second) &&
                                (ArrayEmpty(r.by_month_day) || ArrayIs(r.by_month_day, ev.start.date.day()));
        const bool plainMonthly = plainShape && r.freq == ICAL_MONTHLY_RECURRENCE && ArrayEmpty(r.by_month);
        const bool plainYearly = plainShape && r.freq == ICAL_YEARLY_RECURRENCE &&
                                 (ArrayEmpty(r.by_month) || ArrayIs(r.by_month, ev.start.date.month()));
        if (endless && (plainMonthly || plainYearly)) {
            Emit(std::move(row), start, span, endIsDate, plainMonthly ? 'M' : 'J');
            return;
        }
        if (endless) {
            ++result_.EndlessSeries;
            row.Note = QStringLiteral("Serie ohne Ende: nur der erste Termin");
            Emit(std::move(row), start, span, endIsDate, 'E');
            return;
        }

        // A finite series: its dates as written (in the event's own zone), each
        // then converted like the start.
        icaltimetype dt = icaltime_null_time();
        // The start is handed over without a zone, so a series at 09:00 stays at 09:00 in its own
        // zone across clock changes; Local converts each date afterwards.
        dt.year = ev.start.date.year();
        dt.month = ev.start.date.month();
        dt.day = ev.start.date.day();
        dt.is_date = ev.start.hasTime ? 0 : 1;
        if (ev.start.hasTime) {
            dt.hour = ev.start.time.hour();
            dt.minute = ev.start.time.minute();
            dt.second = ev.start.time.second();
        }
        // The iterator belongs to this method and is freed after the loop, so the loop must be
        // left by break and not by return.
        icalrecur_iterator* it = icalrecur_iterator_new(r, dt);
        if (it == nullptr) {
            ++result_.IgnoredRules;
            Emit(std::move(row), start, span, endIsDate, 'E');
            return;
        }
        std::vector<qint64> dates;
        bool cut = false;
        QDate lastDate;
        // Enough steps for any monthly series a person keeps, and a bound on
        // rules whose dates never come.
        const int steps = 6000 + static_cast<int>(ev.exdates.size());
        for (int guard = 0; guard < steps; ++guard) {
            const icaltimetype t = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(t)) {
                break;
            }
            // Starts from a copy so that each date keeps the start's zone and its kind, whole day
            // or timed.
            Moment m = ev.start;
            m.date = QDate(t.year, t.month, t.day);
            if (!m.date.isValid()) {
                continue;
            }
            if (ev.start.hasTime) {
                m.time = QTime(t.hour, t.minute, t.second);
            }
            // Noted before the exclusions, so an excluded last date still tells when the series
            // ends.
            lastDate = m.date;
            const bool excluded = std::any_of(ev.exdates.begin(), ev.exdates.end(), [&](const Moment& x) {
                // An exclusion without a time removes the whole day. Times are compared only when
                // neither side is UTC, since the same instant may otherwise read differently on
                // the two clocks.
                return x.date == m.date && (!x.hasTime || !m.hasTime || x.time == m.time || x.utc || m.utc);
            });
            if (excluded) {
                continue;
            }
            // Tested only when a further date has turned up, so a series of exactly
            // kMaxOccurrences dates is not reported as cut.
            if (static_cast<int>(dates.size()) >= kMaxOccurrences) {
                cut = true;
                break;
            }
            dates.push_back(Local(m));
        }
        icalrecur_iterator_free(it);
        icalerrno = ICAL_NO_ERROR;

        // For a cut series lastDate is not the real end, so it cannot be judged as over.
        if ((plainMonthly || plainYearly) && !cut && lastDate.isValid() && lastDate < today_) {
            // A monthly or yearly appointment that is over: its first date only.
            Emit(std::move(row), start, span, endIsDate, 'E');
            return;
        }
        if (dates.empty()) {
            Emit(std::move(row), start, span, endIsDate, 'E');
            return;
        }
        ++result_.ExpandedSeries;
        if (cut) {
            ++result_.CutSeries;
        }
        // The dates are collected before any row is written because each note names the total, as
        // in "Termin 2 von 12".
        const int total = static_cast<int>(dates.size());
        for (int i = 0; i < total; ++i) {
            ICalEvent one = row;
            one.Note = QStringLiteral("Serie: Termin %1 von %2%3")
                           .arg(i + 1)
                           .arg(total)
                           .arg(cut ? QStringLiteral(" (gekürzt)") : QString());
            Emit(std::move(one), dates[static_cast<std::size_t>(i)], span, endIsDate, 'E');
        }
    }

    const ICalReadOptions& options_;
    ICalReadResult& result_;
    QDate today_;
    std::unordered_map<std::string, std::shared_ptr<const ZoneOffsets>> zones_;
    std::string_view lastTzid_; // a key of zones_
    const ZoneOffsets* lastZone_ = nullptr;
    std::shared_ptr<const ZoneOffsets> local_;
    std::unordered_map<qint64, QString> dates_;
    std::unordered_map<int, QString> times_;
    std::unordered_map<int, QString> alarms_;
};

// Only name is folded to upper case, so want must be given in capitals.
bool NameIs(std::string_view name, std::string_view want) {
    if (name.size() != want.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != want[i]) {
            return false;
        }
    }
    return true;
}

std::string_view Trimmed(std::string_view v) {
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) {
        v.remove_suffix(1);
    }
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) {
        v.remove_prefix(1);
    }
    return v;
}

} // namespace

// Reads an alarm's lead time in whole days, or -1 when it names no days or lies after the start.
// "-P1D" and "-P1DT12H" give 1, "-P2W" gives 14, "-PT1H" and "P1D" give -1. The result is capped
// at 999.
int TriggerDays(std::string_view value) {
    qint64 seconds = 0;
    qint64 days = 0;
    bool hasDays = false;
    if (!ParseDuration(Trimmed(value), seconds, hasDays, days) || !hasDays || seconds > 0) {
        return -1;
    }
    return static_cast<int>(std::min<qint64>(-days, 999));
}

ICalReadResult ReadICalendar(std::string_view bytes, const ICalReadOptions& options) {
    ICalReadResult result;
    // Room for the rows at once: growing a large table step by step copies it
    // and touches its memory twice. Events take 300 bytes and more in the
    // files people export; room that stays unused is never touched.
    result.Events.reserve(bytes.size() / 256);
    Reader reader(options, result);
    LineReader lines(bytes);

    // The components around the current line; only VEVENT and its VALARM matter.
    enum class Where { Outside, Event, Alarm, OtherInEvent };
    Where where = Where::Outside;
    int otherDepth = 0;
    EventState ev;
    ContentLine line;
    std::string scratch;
    int lineCount = 0;
    std::string_view raw;
    while (lines.Next(raw)) {
        // Reports every 4096 lines, in thousandths of the input. When the callback returns false,
        // the rows so far are returned and the event being read is left out.
        if (options.Progress && (++lineCount & 0xFFF) == 0) {
            if (!options.Progress(static_cast<int>(lines.Position() * 1000 / std::max<std::size_t>(bytes.size(), 1)))) {
                result.Cancelled = true;
                return result;
            }
        }
        if (raw.empty()) {
            continue;
        }
        if (!SplitLine(raw, line)) {
            // Lines without a proper head count as broken only within an event; elsewhere they do
            // not affect the rows.
            if (where != Where::Outside && !Trimmed(raw).empty()) {
                ++result.BrokenLines;
            }
            continue;
        }
        const std::string_view name = Trimmed(line.name);
        const std::string_view value = Trimmed(line.value);
        if (NameIs(name, "BEGIN")) {
            if (NameIs(value, "VEVENT")) {
                if (where != Where::Outside) {
                    // An event without its end: take what it has.
                    reader.Finish(ev);
                }
                // Clears everything from the previous event, so that its alarm or excluded dates
                // do not carry over.
                ev = EventState();
                where = Where::Event;
                otherDepth = 0;
            } else if (where == Where::Event && NameIs(value, "VALARM")) {
                where = Where::Alarm;
            } else if (where != Where::Outside) {
                where = Where::OtherInEvent;
                // Counts nested components of other kinds, so that their properties, perhaps a
                // DESCRIPTION of their own, are not taken for the event's.
                ++otherDepth;
            }
            continue;
        }
        if (NameIs(name, "END")) {
            if (NameIs(value, "VEVENT")) {
                // The end of the event also closes an alarm or other component left open inside
                // it. An END without its BEGIN is ignored.
                if (where != Where::Outside) {
                    reader.Finish(ev);
                    ev = EventState();
                }
                where = Where::Outside;
            } else if (where == Where::Alarm && NameIs(value, "VALARM")) {
                where = Where::Event;
            } else if (where == Where::OtherInEvent && --otherDepth <= 0) {
                where = Where::Event;
            }
            continue;
        }
        if (where == Where::Alarm) {
            // A trigger given as a fixed date and time is no distance from the start and is passed
            // over.
            if (NameIs(name, "TRIGGER") && !NameIs(ParamValue(line, "VALUE"), "DATE-TIME")) {
                // Of several alarms the last one with a usable day count stays; one given only in
                // hours does not erase it.
                if (const int days = TriggerDays(value); days >= 0) {
                    ev.alarm = days;
                }
            }
            continue;
        }
        if (where != Where::Event) {
            continue;
        }
        if (NameIs(name, "DTSTART")) {
            ev.start = ParseMoment(value, ParamValue(line, "TZID"));
        } else if (NameIs(name, "DTEND")) {
            ev.end = ParseMoment(value, ParamValue(line, "TZID"));
        } else if (NameIs(name, "DURATION")) {
            ev.duration = std::string(value);
        } else if (NameIs(name, "SUMMARY")) {
            ev.summary = TextValue(line.value, TextKind::SingleLine, scratch).trimmed();
        } else if (NameIs(name, "LOCATION")) {
            ev.location = TextValue(line.value, TextKind::MultiLine, scratch);
        } else if (NameIs(name, "DESCRIPTION")) {
            ev.description = TextValue(line.value, TextKind::MultiLine, scratch);
        } else if (NameIs(name, "RRULE")) {
            ev.rrule = std::string(value);
        } else if (NameIs(name, "EXDATE")) {
            // One line may list several dates separated by commas, all sharing its TZID, and
            // further EXDATE lines add to the list. Empty or unreadable entries are dropped.
            const std::string_view tzid = ParamValue(line, "TZID");
            std::size_t from = 0;
            while (from <= value.size()) {
                std::size_t comma = value.find(',', from);
                if (comma == std::string_view::npos) {
                    comma = value.size();
                }
                const Moment m = ParseMoment(value.substr(from, comma - from), tzid);
                if (m.Valid()) {
                    ev.exdates.push_back(m);
                }
                from = comma + 1;
            }
        }
    }
    // The input ended inside an event; what was read of it still becomes a row if it has a start.
    if (where != Where::Outside) {
        reader.Finish(ev);
    }
    if (options.Progress) {
        // Completion is always reported, even for input too short for a report in the loop; the
        // answer no longer matters here.
        options.Progress(1000);
    }
    return result;
}

} // namespace mirvalo
