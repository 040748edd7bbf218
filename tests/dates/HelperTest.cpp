/*
 * Pins down the date and time helpers with tables of inputs and results: reading and writing
 * masked texts, counts, calendar rules, and the conversions between date parts, day numbers and
 * date values. Day numbers start with 0 on 1 January of year 1, date values with 0.0 on 30
 * December 1899, and kDateValueDayNumber is the distance between the two. Several tests convert
 * there and back, so a change to one direction must be matched in the other.
 */
#include "dates/Helper.h"

#include <QDate>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace mirvalo {
namespace {

// Blank means the space character alone. A tab stays and also stops the trimming, so the space in
// front of a final tab goes but the tab itself remains.
TEST(TrimBlanks, RemovesOnlyOuterBlanks) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""}, {"   ", ""}, {"  a b  ", "a b"}, {"\tx ", "\tx"}, {" x\t", "x\t"}, {"ab", "ab"},
    };
    for (const auto& c : cases) {
        // TrimBlanks edits its argument in place, so it works on a copy and the message can still
        // show the input.
        std::string s = c.in;
        TrimBlanks(s);
        EXPECT_EQ(s, c.out) << "input '" << c.in << "'";
    }
}

struct DateCase {
    const char* text;
    CheckDateMode mode;
    bool ok;
    int day, month, year; // the out parameters, also when the date is refused
};

// AnyParts takes an empty date, a day, a day with month, or a full date. FullIfDay takes only the
// empty and the full date, and DayRequired refuses whatever has no day. Without a year, February
// counts 29 days. A year is widened after the ranges of day and month have been checked but before
// the length of the month is: 30.02.24 is refused with year 2024, while 05.13.24 is refused with
// year 24.
TEST(CheckDate, ShapesModesAndCalendar) {
    const DateCase cases[] = {
        // The empty date.
        {"  .  .    ", AnyParts, true, 0, 0, 0},
        {"  .  .    ", FullIfDay, true, 0, 0, 0},
        {"  .  .    ", DayRequired, false, 0, 0, 0},
        // Monthly and yearly dates.
        {"15.  .    ", AnyParts, true, 15, 0, 0},
        {"24.12.    ", AnyParts, true, 24, 12, 0},
        {"24.12.    ", DayRequired, true, 24, 12, 0},
        // A month or a year without a day, a year without a month.
        {"  .05.    ", AnyParts, false, 0, 5, 0},
        {"  .05.    ", FullIfDay, false, 0, 5, 0},
        {"  .05.    ", DayRequired, false, 0, 5, 0},
        {"  .  .2024", AnyParts, false, 0, 0, 2024},
        {"  .  .2024", FullIfDay, false, 0, 0, 2024},
        {"  .05.2024", AnyParts, false, 0, 5, 2024},
        {"10.  .2024", AnyParts, false, 10, 0, 2024},
        {"10.  .2024", DayRequired, false, 10, 0, 2024},
        // Yearly dates must exist in some year.
        {"29.02.    ", AnyParts, true, 29, 2, 0},
        {"30.02.    ", AnyParts, false, 30, 2, 0},
        {"31.04.    ", AnyParts, false, 31, 4, 0},
        {"31.05.    ", AnyParts, true, 31, 5, 0},
        // Leap years.
        {"29.02.2023", AnyParts, false, 29, 2, 2023},
        {"29.02.2024", AnyParts, true, 29, 2, 2024},
        {"29.02.2000", AnyParts, true, 29, 2, 2000},
        {"29.02.1900", AnyParts, false, 29, 2, 1900},
        {"31.12.9999", AnyParts, true, 31, 12, 9999},
        // Two-digit years are widened once the shape is accepted.
        {"01.01.24  ", AnyParts, true, 1, 1, 2024},
        {"01.01.  50", AnyParts, true, 1, 1, 2050},
        {"01.01.51  ", AnyParts, true, 1, 1, 1951},
        {"01.01.0024", AnyParts, true, 1, 1, 2024},
        {"30.02.24  ", AnyParts, false, 30, 2, 2024},
        {"05.13.24  ", AnyParts, false, 5, 13, 24},
        {"32.01.24  ", AnyParts, false, 32, 1, 24},
        {"  .  .24  ", AnyParts, false, 0, 0, 24},
        {"01.01.1899", AnyParts, false, 1, 1, 1899},
        {"01.01.1900", AnyParts, true, 1, 1, 1900},
        {"01.01.0100", AnyParts, false, 1, 1, 100},
        // The end date needs the full date once it has a day.
        {"05.01.2024", FullIfDay, true, 5, 1, 2024},
        {"05.01.    ", FullIfDay, false, 5, 1, 0},
        {"05.  .    ", FullIfDay, false, 5, 0, 0},
        // Single digits, short texts and letters.
        {" 5. 1.2024", AnyParts, true, 5, 1, 2024},
        {"", AnyParts, true, 0, 0, 0},
        {"7", AnyParts, true, 7, 0, 0},
        {"ab.cd.efgh", AnyParts, true, 0, 0, 0},
        {"ab.cd.efgh", DayRequired, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // No case expects 99, so a parameter that CheckDate left unwritten would show up, also for
        // a refused date.
        std::uint16_t d = 99, m = 99, y = 99;
        EXPECT_EQ(CheckDate(c.text, d, m, y, c.mode), c.ok) << "'" << c.text << "' mode " << c.mode;
        EXPECT_EQ(d, c.day) << "'" << c.text << "' mode " << c.mode;
        EXPECT_EQ(m, c.month) << "'" << c.text << "' mode " << c.mode;
        EXPECT_EQ(y, c.year) << "'" << c.text << "' mode " << c.mode;
    }
}

// A part that is 0 becomes blanks of the same width, which keeps the text at ten characters. A
// short year is padded and not widened: 24 gives 0024, and it is CheckDate that turns this into
// 2024 on reading.
TEST(FormatDate, BlanksForMissingParts) {
    EXPECT_EQ(FormatDate(5, 0, 0), "05.  .    ");
    EXPECT_EQ(FormatDate(0, 0, 0), "  .  .    ");
    EXPECT_EQ(FormatDate(24, 12, 0), "24.12.    ");
    EXPECT_EQ(FormatDate(1, 2, 24), "01.02.0024");
    EXPECT_EQ(FormatDate(31, 12, 2024), "31.12.2024");
}

// The year must already have four digits for the round trip to hold, because CheckDate would widen
// a short one. The arrays hold int, hence the casts to the 16-bit parameters.
TEST(FormatDate, ReadsBackThroughCheckDate) {
    for (const auto& [d, m, y] : {std::array{5, 0, 0}, std::array{24, 12, 0}, std::array{29, 2, 2024}}) {
        std::uint16_t day = 0, month = 0, year = 0;
        const auto text =
            FormatDate(static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(y));
        EXPECT_TRUE(CheckDate(text, day, month, year, AnyParts)) << text;
        EXPECT_EQ(day, d);
        EXPECT_EQ(month, m);
        EXPECT_EQ(year, y);
    }
}

// An empty mask gives five blanks and not 00:00, so that no time stays distinct from midnight.
// Otherwise a missing or unreadable part counts as 0 and both parts are padded to two digits. The
// normalised text is written for a refused time too, and a sign makes it six characters long.
TEST(CheckTime, NormalisesAndValidates) {
    struct Case {
        const char* text;
        bool ok;
        const char* time;
    };
    const Case cases[] = {
        {"  :  ", true, "     "},
        {"07:05", true, "07:05"},
        {"7 :5 ", true, "07:05"},
        {" 7: 5", true, "07:05"},
        {"  :30", true, "00:30"},
        {"23:59", true, "23:59"},
        {"24:00", false, "24:00"},
        {"12:60", false, "12:60"},
        {"ab:cd", true, "00:00"},
        {"12", true, "12:00"},
        // A sign never comes from the mask; a negative part is no time of day.
        {"-1:30", false, "-01:30"},
        {"10:-5", false, "10:-05"},
    };
    for (const auto& c : cases) {
        // The filler matches no expected result, so a text that was not written cannot pass.
        std::string time = "xxxxx";
        EXPECT_EQ(CheckTime(c.text, time), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(time, c.time) << "'" << c.text << "'";
    }
}

// 0 stands for empty and for refused text alike, so a caller cannot tell the two apart. Outer
// blanks and leading zeros are accepted, while a sign, an inner blank, a letter or a number above
// 65535 refuses the whole text; nothing is read up to the first bad character.
TEST(ParseCount, DigitsOnlyWithinSixteenBits) {
    struct Case {
        const char* text;
        std::uint16_t value;
    };
    const Case cases[] = {
        {"", 0},      {"   ", 0}, {" 12 ", 12}, {"007", 7}, {"65535", 65535},
        {"65536", 0}, {"-3", 0},  {"1 2", 0},   {"12a", 0}, {"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseCount(c.text), c.value) << "'" << c.text << "'";
    }
}

TEST(Calendar, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    // A century is a leap year only if 400 divides it, so 2100 has a February of 28 days and 2000
    // one of 29.
    EXPECT_EQ(DaysInMonth(2, 2100), 28);
    EXPECT_EQ(DaysInMonth(2, 2000), 29);
    EXPECT_EQ(DaysInMonth(4, 2023), 30);
    EXPECT_EQ(DaysInMonth(12, 2023), 31);
    // A month outside 1 to 12 falls back to the length of February in the given year instead of
    // failing.
    EXPECT_EQ(DaysInMonth(0, 2024), 29);
    EXPECT_EQ(DaysInMonth(13, 2023), 28);
}

// Day 0 is a Monday and WeekdayAbbrev begins with Mo, so the remainder by 7 is the index without
// an offset. For 31 March 2024 the number is 738975, which leaves 6, the entry So.
TEST(DayNumber, Anchors) {
    EXPECT_EQ(DayNumber(1, 1, 1), 0);
    EXPECT_EQ(WeekdayAbbrev[DayNumber(1, 1, 1) % 7], "Mo");
    EXPECT_EQ(DayNumber(1, 1, 1900), 693595);
    EXPECT_EQ(DayNumber(30, 12, 1899), kDateValueDayNumber);
    EXPECT_EQ(WeekdayAbbrev[DayNumber(31, 3, 2024) % 7], "So");
    EXPECT_EQ(WeekdayAbbrev[DayNumber(1, 1, 2000) % 7], "Sa");
}

// Every date of the years 1 to 9999: consecutive dates get consecutive numbers,
// the inverse gives the date back, and the numbers agree with Qt's Julian days.
TEST(DayNumber, RoundTripForEveryDate) {
    // Both counts advance by one a day and differ only in their origin, so subtracting this value
    // makes them comparable.
    const qint64 julianOfDayZero = QDate(1, 1, 1).toJulianDay();
    // Runs on over months and years without a reset, so a skipped or repeated number at a boundary
    // is noticed.
    int expected = 0;
    int failures = 0;
    // The failure count is looked at between years only, so the loop ends after the year in which
    // the tenth failure fell.
    for (int y = 1; y <= 9999 && failures < 10; ++y) {
        for (int m = 1; m <= 12; ++m) {
            // Comparing the first of the month with Qt is enough, because the inner loop proves
            // that the days after it follow without a gap.
            if (DayNumber(1, m, y) != QDate(y, m, 1).toJulianDay() - julianOfDayZero) {
                ADD_FAILURE() << "Julian day of 1." << m << "." << y;
                ++failures;
            }
            for (int d = 1; d <= DaysInMonth(m, y); ++d) {
                const int n = DayNumber(d, m, y);
                std::uint16_t dd = 0, mm = 0, yy = 0;
                DayNumberToDate(n, dd, mm, yy);
                if (n != expected || dd != d || mm != m || yy != y) {
                    ADD_FAILURE() << d << "." << m << "." << y << " -> " << n << " -> " << dd << "." << mm << "." << yy;
                    ++failures;
                }
                ++expected;
            }
        }
    }
}

// Exact for the four shapes a date can take: none, monthly, yearly, full.
TEST(DateKey, OrdersTheDateShapes) {
    // A month weighs 31 and a year 403, which is 13 times 31, so the largest day and month stay
    // below the next step: 31.12. gives 403, and 1.1. of year 1 would give 435. The last day of
    // 2023 is followed by a key 32 higher for 1 January 2024.
    EXPECT_EQ(DateKey(1, 2, 3), 1 + 31 * 2 + 403 * 3);
    const int ordered[] = {
        DateKey(0, 0, 0),    DateKey(1, 0, 0),     DateKey(31, 0, 0),   DateKey(1, 1, 0),      DateKey(31, 12, 0),
        DateKey(1, 1, 1900), DateKey(31, 1, 2023), DateKey(1, 2, 2023), DateKey(31, 12, 2023), DateKey(1, 1, 2024),
    };
    for (std::size_t i = 1; i < std::size(ordered); ++i) {
        // Strictly less, because two different dates with equal keys would have no order between
        // them.
        EXPECT_LT(ordered[i - 1], ordered[i]) << i;
    }
}

// Whole days are exact in a double, so these comparisons need no tolerance.
TEST(DateValue, ConvertsToAndFromDayNumbers) {
    EXPECT_EQ(DateValueFromParts(30, 12, 1899), 0.0);
    EXPECT_EQ(DateValueFromParts(1, 1, 1900), 2.0);
    EXPECT_EQ(DateValueFromParts(31, 3, 2024), 45382.0);
    EXPECT_EQ(DateValueFromParts(1, 1, 1), kMinDateValue);
    EXPECT_EQ(DateValueFromParts(31, 12, 9999), kMaxDateValue);

    std::uint16_t d = 0, m = 0, y = 0;
    DateValueToParts(45382.75, d, m, y); // the time of day is dropped
    EXPECT_EQ(FormatDate(d, m, y), "31.03.2024");
    // The fraction is cut off towards zero, giving -1. Rounding down would give -2 and with it 28
    // December.
    DateValueToParts(-1.25, d, m, y); // 29 December 1899, 6:00
    EXPECT_EQ(FormatDate(d, m, y), "29.12.1899");
}

// The last day is valid up to its end, hence the half day added to the maximum. Converting a
// double that int cannot hold is undefined in C++, so out-of-range values are clamped to the first
// or last day, and NaN falls back to the day of value 0.
TEST(DateValue, ValuesOutsideTheCalendarStayDefined) {
    EXPECT_TRUE(IsValidDateValue(0.0));
    EXPECT_TRUE(IsValidDateValue(kMaxDateValue + 0.5));
    EXPECT_FALSE(IsValidDateValue(kMinDateValue - 1.0));
    EXPECT_FALSE(IsValidDateValue(kMaxDateValue + 1.0));
    EXPECT_FALSE(IsValidDateValue(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(IsValidDateValue(std::numeric_limits<double>::infinity()));

    EXPECT_EQ(DateValueToDayNumber(1e300), DayNumber(31, 12, 9999));
    EXPECT_EQ(DateValueToDayNumber(-1e300), 0);
    EXPECT_EQ(DateValueToDayNumber(std::numeric_limits<double>::quiet_NaN()), kDateValueDayNumber);
}

} // namespace
} // namespace mirvalo
