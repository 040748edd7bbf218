/*
 * Computes the 27 holidays and special days of a year and offers them as a sorted record list, as
 * bare day numbers or as the names for one date. YearDays does the calendar work for all three,
 * starting from EasterSunday and from fixed dates. Its results, kTable and Names() share one
 * index, which ties a day to its name and kind. Days on the same date come out in reverse table
 * order, a rule that ComputeHolidays and HolidayNames each keep by looping backwards.
 */
#include "dates/Holidays.h"

#include "dates/Helper.h"
#include "platform/Cp1252.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mirvalo {

namespace {

// One row of kTable. A day that is added, moved or removed needs the same change in YearDays, or
// names and dates no longer match.
struct HolidayKind {
    const char* utf8Name;
    char kind;
};

// In the order in which ComputeHolidays appends them; the order matters for days
// that share a date.
constexpr std::array<HolidayKind, kHolidayCount> kTable = {{
    {"Neujahr", 'F'},          {"Heilige Drei Könige", 'F'}, {"Valentinstag", 'B'},        {"Rosenmontag", 'B'},
    {"Karfreitag", 'F'},       {"Ostersonntag", 'F'},        {"Ostermontag", 'F'},         {"Anfang Sommerzeit", 'B'},
    {"Maifeiertag", 'F'},      {"Muttertag", 'B'},           {"Christi Himmelfahrt", 'F'}, {"Pfingstsonntag", 'F'},
    {"Pfingstmontag", 'F'},    {"Fronleichnam", 'F'},        {"Mariä Himmelfahrt", 'F'},   {"Tag der Dt. Einheit", 'F'},
    {"Ende Sommerzeit", 'B'},  {"Reformationstag", 'F'},     {"Halloween", 'B'},           {"Allerheiligen", 'F'},
    {"1. Advent", 'B'},        {"Buß und Bettag", 'F'},      {"Nikolaustag", 'B'},         {"Heiligabend", 'B'},
    {"1. Weihnachtstag", 'F'}, {"2. Weihnachtstag", 'F'},    {"Silvester", 'B'},
}};

// The sources are UTF-8; records hold Windows-1252. Converted once, on first use.
const std::array<std::string, kHolidayCount>& Names() {
    static const std::array<std::string, kHolidayCount> names = [] {
        std::array<std::string, kHolidayCount> out;
        for (std::size_t i = 0; i < kTable.size(); ++i) {
            out[i] = Utf8ToCp1252(kTable[i].utf8Name);
        }
        return out;
    }();
    return names;
}

constexpr int kSunday = 6;

// Weekdays count from Monday = 0, so the term is 0 for a Sunday, 1 for a Monday and 6 for a
// Saturday.
int SundayOnOrBefore(int dayNumber) {
    return dayNumber - (WeekdayOf(dayNumber) + 1) % 7;
}

// A Sunday gives itself and a Monday the day six days later.
int SundayOnOrAfter(int dayNumber) {
    return dayNumber + (kSunday - WeekdayOf(dayNumber));
}

// Day numbers of the table's days for one year, in table order.
std::array<int, kHolidayCount> YearDays(int year) {
    std::uint16_t easterDay = 0;
    std::uint16_t easterMonth = 0;
    EasterSunday(year, easterDay, easterMonth);
    const int jan1 = DayNumber(1, 1, year);
    // Day numbers of the year from its first day: cheaper than a full DayNumber per entry.
    auto on = [jan1, year](int day, int month) {
        int n = jan1 + day - 1;
        for (int k = 1; k < month; ++k) {
            n += DaysInMonth(k, year);
        }
        return n;
    };
    const int e = on(easterDay, easterMonth);
    // The fourth Advent Sunday is the last one up to 24 December, and the first is three weeks
    // earlier. In 2024 that is 22 December and so 1 December; the entry advent - 11 is then
    // Wednesday, 20 November.
    const int advent = SundayOnOrBefore(on(24, 12)) - 21;
    // The order must follow kTable entry by entry. With Easter on 31 March 2024, e - 48 is Monday,
    // 12 February, and e + 39 is Thursday, 9 May. The first Sunday from 1 May on is the 5th, so
    // the entry seven days later is 12 May.
    return {
        on(1, 1),
        on(6, 1),
        on(14, 2),
        e - 48,
        e - 2,
        e,
        e + 1,
        SundayOnOrBefore(on(31, 3)),
        on(1, 5),
        SundayOnOrAfter(on(1, 5)) + 7,
        e + 39,
        e + 49,
        e + 50,
        e + 60,
        on(15, 8),
        on(3, 10),
        SundayOnOrBefore(on(31, 10)),
        on(31, 10),
        on(31, 10),
        on(1, 11),
        advent,
        advent - 11,
        on(6, 12),
        on(24, 12),
        on(25, 12),
        on(26, 12),
        on(31, 12),
    };
}

bool ByDateKey(const TFeierRec& a, const TFeierRec& b) {
    return DateKey(a.Day, a.Month, a.Year) < DateKey(b.Day, b.Month, b.Year);
}

} // namespace

void TFeierRecList::Add(const TFeierRec& rec) {
    // The stored copy is cut to 20 bytes, not the caller's record. Windows-1252 uses one byte for
    // a character, so the cut cannot split one.
    items_.push_back(rec);
    if (items_.back().Name.size() > 20) {
        items_.back().Name.resize(20);
    }
}

void TFeierRecList::SortByDate() {
    std::stable_sort(items_.begin(), items_.end(), ByDateKey);
}

void TFeierRecList::ComputeHolidays(std::uint16_t year) {
    // One record of the year is enough to skip it, so repeated calls add no duplicates.
    if (std::any_of(items_.begin(), items_.end(), [year](const TFeierRec& r) { return r.Year == year; })) {
        return;
    }
    const auto days = YearDays(year);
    const auto& names = Names();
    const std::size_t first = items_.size();
    items_.reserve(first + kHolidayCount);
    // Appended in reverse table order, so that the stable sort below leaves days
    // that share a date in that order.
    for (int i = kHolidayCount - 1; i >= 0; --i) {
        TFeierRec rec;
        rec.Date = DayNumberToDateValue(days[static_cast<std::size_t>(i)]);
        DayNumberToDate(days[static_cast<std::size_t>(i)], rec.Day, rec.Month, rec.Year);
        rec.Year = year;
        rec.Name = names[static_cast<std::size_t>(i)];
        rec.Kind = kTable[static_cast<std::size_t>(i)].kind;
        items_.push_back(std::move(rec));
    }
    // Sorts the whole list, so years may be added in any order. For 31 October, Halloween stays
    // ahead of Reformationstag, as appended.
    SortByDate();
}

// Writes the days of kind F to the front of days and returns how many there are; entries from that
// count on are left untouched. They stand in table order, which need not be date order.
int PublicHolidayDays(int year, std::array<int, kHolidayCount>& days) {
    const auto all = YearDays(year);
    int count = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (kTable[i].kind == 'F') {
            days[static_cast<std::size_t>(count++)] = all[i];
        }
    }
    return count;
}

void EasterSunday(int year, std::uint16_t& Day, std::uint16_t& Month) {
    const int k = year / 100;
    // M and N are the century terms of Gauss's Easter rule. The short form k / 3 equals its (8 * k
    // + 13) / 25 for k from 15 to 41 but not for 42, so it holds up to the year 4199.
    const int M = (15 + k - k / 3 - k / 4) % 30;
    const int N = (4 + k - k / 4) % 7;
    const int a = year % 19;
    const int b = year % 4;
    const int c = year % 7;
    // d counts the days from 21 March to the Easter full moon, and e leads on to the Sunday after
    // it. For 2024, M = 24, N = 5 and a = 10 give d = 4 and e = 5, so 22 + 4 + 5 is 31 March.
    const int d = (19 * a + M) % 30;
    const int e = (2 * b + 4 * c + 6 * d + N) % 7;
    if (22 + d + e <= 31) {
        Day = static_cast<std::uint16_t>(22 + d + e);
        Month = 3;
        return;
    }
    Month = 4;
    // The two exceptions of the rule move Easter a week earlier: 1981 would fall on 26 April and
    // becomes the 19th, 1954 would fall on the 25th and becomes the 18th.
    if (d == 29 && e == 6) {
        Day = 19;
    } else if (d == 28 && e == 6 && a > 10) {
        Day = 18;
    } else {
        Day = static_cast<std::uint16_t>(d + e - 9);
    }
}

std::string HolidayNames(double date) {
    // A value with a time of day gives no names, just like one outside the valid years.
    if (!IsValidDateValue(date) || date != std::trunc(date)) {
        return {};
    }
    const int dayNumber = DateValueToDayNumber(date);
    std::uint16_t day = 0;
    std::uint16_t month = 0;
    std::uint16_t year = 0;
    DayNumberToDate(dayNumber, day, month, year);
    // The same names in the same order as a fresh one-year list would give, without
    // building one: within a year the list order is reverse table order by date.
    const auto days = YearDays(year);
    const auto& names = Names();
    std::string result;
    // 31 October 2021 was a Sunday and gives "Halloween + Reformationstag + Ende Sommerzeit".
    for (int i = kHolidayCount - 1; i >= 0; --i) {
        if (days[static_cast<std::size_t>(i)] == dayNumber) {
            if (!result.empty()) {
                result += " + ";
            }
            result += names[static_cast<std::size_t>(i)];
        }
    }
    return result;
}

} // namespace mirvalo
