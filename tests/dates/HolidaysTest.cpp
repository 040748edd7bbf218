/*
 * Checks the computed holidays against known dates, a second Easter algorithm and each other. A
 * TFeierRecList is filled year by year through ComputeHolidays, keeps its records in date order
 * and ignores a year it already holds. HolidayNames answers for a single date value, and its
 * wording and order must match what a list of that year gives. Dates are compared as doubles
 * without tolerance, which works because whole days are exact.
 */
#include "dates/Holidays.h"

#include "dates/Helper.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace mirvalo {
namespace {

double D(int day, int month, int year) {
    return DateValueFromParts(day, month, year);
}

// The anonymous Gregorian algorithm (Meeus/Jones/Butcher), written independently
// of the Gauss formula the program uses.
std::pair<int, int> AnonymousGregorianEaster(int year) {
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    // The century terms correct for dropped leap days and for the slow drift of the moon against
    // the 19-year cycle.
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    // Days from 21 March to the full moon. For 2024, a is 10, b 20, d 5 and g 6, so h is 214 % 30
    // = 4, which is 25 March.
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    // Days from the day after the full moon to the Sunday. The 32 keeps the sum from going
    // negative, as h is at most 29 and k at most 3; a negative remainder would spoil the result.
    // For 2024 it is 40 % 7 = 5.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    // Becomes 1 only in the rare late cases, which are then moved back a week.
    const int m = (a + 11 * h + 22 * l) / 451;
    // 114 encodes 22 March, the earliest Easter: 3 * 31 + 21. With h = 4 and l = 5 the sum is 123,
    // so month 3 and day 30 + 1 = 31.
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return {day, month};
}

TEST(EasterSunday, KnownYears) {
    struct Case {
        int year, day, month;
    };
    // 1954 and 1981 are the years in which the plain Gauss formula lands a week late and needs its
    // exceptions. 1886 and 2285 have the latest and the earliest possible Easter.
    const Case cases[] = {
        {2024, 31, 3}, {2025, 20, 4}, {1954, 18, 4}, {1981, 19, 4}, {1886, 25, 4}, {2008, 23, 3}, {2285, 22, 3},
    };
    for (const auto& c : cases) {
        std::uint16_t d = 0, m = 0;
        EasterSunday(c.year, d, m);
        EXPECT_EQ(d, c.day) << c.year;
        EXPECT_EQ(m, c.month) << c.year;
    }
}

TEST(EasterSunday, AgreesWithAnIndependentAlgorithmFrom1583To4199) {
    // 1583 is the first full year of the Gregorian calendar.
    for (int year = 1583; year <= 4199; ++year) {
        std::uint16_t d = 0, m = 0;
        EasterSunday(year, d, m);
        const auto [day, month] = AnonymousGregorianEaster(year);
        EXPECT_EQ(d, day) << year;
        EXPECT_EQ(m, month) << year;
    }
}

// A name that occurs again overwrites the earlier date, so the map suits a list of one year only.
std::map<std::string, double> DatesByName(const TFeierRecList& list) {
    std::map<std::string, double> out;
    for (const auto& r : list) {
        out[r.Name] = r.Date;
    }
    return out;
}

TEST(ComputeHolidays, AllDaysOf2024) {
    TFeierRecList list;
    list.ComputeHolidays(2024);
    ASSERT_EQ(list.Count(), kHolidayCount);

    struct Case {
        const char* name; // Windows-1252
        int day, month;
        char kind;
    };
    // The feasts that move with Easter keep their distance from it. From 31 March, Rosenmontag
    // lies 48 days back, Christi Himmelfahrt 39 days ahead, Pfingstsonntag 49 and Fronleichnam 60.
    const Case cases[] = {
        {"Neujahr", 1, 1, 'F'},
        {"Heilige Drei K\xF6nige", 6, 1, 'F'},
        {"Valentinstag", 14, 2, 'B'},
        {"Rosenmontag", 12, 2, 'B'},
        {"Karfreitag", 29, 3, 'F'},
        {"Ostersonntag", 31, 3, 'F'},
        {"Ostermontag", 1, 4, 'F'},
        {"Anfang Sommerzeit", 31, 3, 'B'},
        {"Maifeiertag", 1, 5, 'F'},
        {"Muttertag", 12, 5, 'B'},
        {"Christi Himmelfahrt", 9, 5, 'F'},
        {"Pfingstsonntag", 19, 5, 'F'},
        {"Pfingstmontag", 20, 5, 'F'},
        {"Fronleichnam", 30, 5, 'F'},
        {"Mari\xE4 Himmelfahrt", 15, 8, 'F'},
        {"Tag der Dt. Einheit", 3, 10, 'F'},
        {"Ende Sommerzeit", 27, 10, 'B'},
        {"Reformationstag", 31, 10, 'F'},
        {"Halloween", 31, 10, 'B'},
        {"Allerheiligen", 1, 11, 'F'},
        {"1. Advent", 1, 12, 'B'},
        {"Bu\xDF und Bettag", 20, 11, 'F'},
        {"Nikolaustag", 6, 12, 'B'},
        {"Heiligabend", 24, 12, 'B'},
        {"1. Weihnachtstag", 25, 12, 'F'},
        {"2. Weihnachtstag", 26, 12, 'F'},
        {"Silvester", 31, 12, 'B'},
    };
    for (const auto& c : cases) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const TFeierRec& r) { return r.Name == c.name; });
        ASSERT_NE(it, list.end()) << c.name;
        // A record holds its date twice, as a value and as parts, and both must agree.
        EXPECT_EQ(it->Date, D(c.day, c.month, 2024)) << c.name;
        EXPECT_EQ(it->Day, c.day) << c.name;
        EXPECT_EQ(it->Month, c.month) << c.name;
        EXPECT_EQ(it->Year, 2024) << c.name;
        EXPECT_EQ(it->Kind, c.kind) << c.name;
    }
}

TEST(ComputeHolidays, MovableDaysAroundSundays) {
    struct Case {
        int year;
        const char* name;
        int day, month;
    };
    // The first Advent is the fourth Sunday before 25 December. When 24 December is itself a
    // Sunday it counts, giving 3 December in 2023; a day later in the week gives 2 December in
    // 2018. Bu\xDF und Bettag lies eleven days before it, and Muttertag is the second Sunday in
    // May, even when 1 May is the first.
    const Case cases[] = {
        {2023, "1. Advent", 3, 12},                                     // 24 December is a Sunday
        {2018, "1. Advent", 2, 12},                                     // 24 December is a Monday
        {2023, "Bu\xDF und Bettag", 22, 11}, {2022, "Muttertag", 8, 5}, // 1 May is a Sunday
        {2021, "Ende Sommerzeit", 31, 10},   {2024, "Anfang Sommerzeit", 31, 3},
        {2025, "Anfang Sommerzeit", 30, 3},  {2008, "Rosenmontag", 4, 2},
    };
    for (const auto& c : cases) {
        TFeierRecList list;
        list.ComputeHolidays(static_cast<std::uint16_t>(c.year));
        // A missing name yields 0.0 from the map, so it fails the comparison instead of crashing.
        EXPECT_EQ(DatesByName(list)[c.name], D(c.day, c.month, c.year)) << c.name << " " << c.year;
    }
}

TEST(ComputeHolidays, ListIsACacheOfYearsAndStaysSorted) {
    TFeierRecList list;
    list.ComputeHolidays(2024);
    list.ComputeHolidays(2024);
    EXPECT_EQ(list.Count(), kHolidayCount);

    // 2023 comes after 2024 here, so its records must be sorted in ahead of those present.
    list.ComputeHolidays(2023);
    list.ComputeHolidays(2025);
    ASSERT_EQ(list.Count(), 3 * kHolidayCount);
    for (int i = 1; i < list.Count(); ++i) {
        EXPECT_LE(DateKey(list[i - 1].Day, list[i - 1].Month, list[i - 1].Year),
                  DateKey(list[i].Day, list[i].Month, list[i].Year));
    }
    EXPECT_EQ(list[0].Name, "Neujahr");
    EXPECT_EQ(list[0].Year, 2023);
    EXPECT_EQ(list[list.Count() - 1].Year, 2025);

    // Clear must also forget which years were computed, otherwise the next call would take 2024 as
    // present and add nothing.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    list.ComputeHolidays(2024);
    EXPECT_EQ(list.Count(), kHolidayCount);
}

TEST(ComputeHolidays, SameDayEntriesInReverseTableOrder) {
    TFeierRecList list;
    list.ComputeHolidays(2022);
    // These records go in front of those of 2022. In 2021 the last Sunday of October is the 31st,
    // which puts three entries on one day.
    list.ComputeHolidays(2021); // a second year must not disturb the order of the first
    std::vector<std::string> on31October2021;
    for (const auto& r : list) {
        if (r.Date == D(31, 10, 2021)) {
            on31October2021.push_back(r.Name);
        }
    }
    EXPECT_EQ(on31October2021, (std::vector<std::string>{"Halloween", "Reformationstag", "Ende Sommerzeit"}));
}

// Year 0 lies before day number 0, so only the end of the call and the number of records are
// checked, not the dates.
TEST(ComputeHolidays, YearsBeforeTheCalendarTerminate) {
    TFeierRecList list;
    list.ComputeHolidays(0);
    EXPECT_EQ(list.Count(), kHolidayCount);
}

TEST(TFeierRecList, CopiesInAndOut) {
    TFeierRecList list;
    TFeierRec rec;
    rec.Name = "A name much longer than twenty";
    rec.Kind = 'B';
    list.Add(rec);
    rec.Name = "changed";
    TFeierRec out;
    list.Get(0, out);
    // The name is cut to 20 characters. Changing the record after Add has no effect on the list,
    // which keeps its own copy.
    EXPECT_EQ(out.Name, "A name much longer t");
    EXPECT_EQ(out.Kind, 'B');
    EXPECT_THROW(list.Get(1, out), std::out_of_range);
}

TEST(HolidayNames, JoinsNamesOfADay) {
    struct Case {
        double date;
        const char* names;
    };
    // Names on one day follow the order of the list. The value must hit a whole day exactly, and
    // one outside the calendar, NaN or infinity gives an empty text rather than an error.
    const Case cases[] = {
        {D(31, 3, 2024), "Anfang Sommerzeit + Ostersonntag"},
        {D(31, 10, 2023), "Halloween + Reformationstag"},
        {D(31, 10, 2021), "Halloween + Reformationstag + Ende Sommerzeit"},
        {D(1, 5, 2008), "Christi Himmelfahrt + Maifeiertag"},
        {D(11, 5, 2008), "Pfingstsonntag + Muttertag"},
        {D(14, 2, 1994), "Rosenmontag + Valentinstag"},
        {D(15, 8, 2024), "Mari\xE4 Himmelfahrt"},
        {D(2, 1, 2024), ""},
        {D(31, 3, 2024) + 0.5, ""}, // a time of day matches nothing
        {kMaxDateValue, "Silvester"},
        {kMaxDateValue + 1.0, ""},
        {kMinDateValue - 1.0, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HolidayNames(c.date), c.names) << c.date;
    }
}

// HolidayNames answers without building a list; it must say exactly what a fresh
// one-year list says, day by day.
TEST(HolidayNames, AgreesWithAFreshListOnEveryDay) {
    for (int year = 1900; year <= 2100; ++year) {
        TFeierRecList list;
        list.ComputeHolidays(static_cast<std::uint16_t>(year));
        std::map<double, std::string> expected;
        // Joining in list order makes the order of names part of the comparison.
        for (const auto& r : list) {
            auto& names = expected[r.Date];
            names += (names.empty() ? "" : " + ") + r.Name;
        }
        for (int n = DayNumber(1, 1, year); n <= DayNumber(31, 12, year); ++n) {
            const double date = DayNumberToDateValue(n);
            const auto it = expected.find(date);
            // Days without a holiday are compared too and must give an empty text. The assertion
            // stops at the first mismatch, since some 73,000 days are visited.
            ASSERT_EQ(HolidayNames(date), it == expected.end() ? "" : it->second) << year << " day " << n;
        }
    }
}

} // namespace
} // namespace mirvalo
