#include "exchange/ICalRules.h"

#include "dates/Helper.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <span>
#include <string>

namespace mirvalo {

void EnsureLibicalQuiet() {
    static std::once_flag once;
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

icalrecurrencetype ParseRule(std::string_view value) {
    static constexpr std::string_view kParts[] = {"FREQ",     "UNTIL",   "COUNT",    "INTERVAL",   "BYSECOND",
                                                  "BYMINUTE", "BYHOUR",  "BYDAY",    "BYMONTHDAY", "BYYEARDAY",
                                                  "BYWEEKNO", "BYMONTH", "BYSETPOS", "WKST"};
    std::string rule;
    rule.reserve(value.size());
    std::size_t from = 0;
    while (from < value.size()) {
        std::size_t end = value.find(';', from);
        if (end == std::string_view::npos) {
            end = value.size();
        }
        std::string_view part = value.substr(from, end - from);
        from = end + 1;
        if (const std::size_t colon = part.rfind(':'); colon != std::string_view::npos) {
            part.remove_prefix(colon + 1); // "RRULE:FREQ=..."
        }
        const std::size_t eq = part.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        const std::string_view name = part.substr(0, eq);
        const bool known = std::any_of(std::begin(kParts), std::end(kParts), [&](std::string_view k) {
            return k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                       return a == (b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : b);
                   });
        });
        if (known) {
            if (!rule.empty()) {
                rule += ';';
            }
            rule.append(part);
        }
    }
    EnsureLibicalQuiet();
    const icalrecurrencetype r = icalrecurrencetype_from_string(rule.c_str());
    icalerrno = ICAL_NO_ERROR;
    return r;
}

bool ArrayEmpty(const short* a) {
    return a[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

bool ArrayIs(const short* a, int value) {
    return a[0] == value && a[1] == ICAL_RECURRENCE_ARRAY_MAX;
}

namespace {

// The entries of one of libical's BY arrays, up to its end mark.
std::span<const short> Entries(const short* a, int size) {
    int n = 0;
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
    return std::none_of(positions.begin(), positions.end(),
                        [bound](short p) { return p != 0 && std::abs(p) <= bound; });
}

} // namespace

// Rules no date satisfies: libical searches centuries for one before it gives
// up, so these are not expanded.
bool NoDateCanMatch(const icalrecurrencetype& r) {
    return ImpossibleWeekdayOrdinal(r) || ImpossibleMonthDay(r) || ImpossibleSetPosition(r);
}

} // namespace mirvalo
