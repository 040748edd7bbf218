/*
 * Checks how a typed range such as 99-03 becomes a first and a last year, and that the holidays of
 * several years come out as one list in date order.
 */
#include "dates/HolidayRange.h"

#include <gtest/gtest.h>

using namespace mirvalo;

TEST(HolidayRange, RangeTextsAndTheirYears) {
    struct Case {
        const char* text;
        int first, last; // 0: no range
    };
    // The ends are widened before they are compared: 99-03 rises from 1999 to 2003, while 03-99
    // would fall from 2003 to 1999 and is refused. 1500 and 9999 lie outside the widest accepted
    // pair, 1583-4199.
    for (const Case& c : {Case{"99-03", 1999, 2003}, Case{"0-1", 2000, 2001}, Case{"2024-2024", 2024, 2024},
                          Case{"1583-4199", 1583, 4199}, Case{"03-99", 0, 0}, Case{"2024", 0, 0}, Case{"ab-cd", 0, 0},
                          Case{"-5", 0, 0}, Case{"2024-", 0, 0}, Case{"1-9999", 0, 0}, Case{"1500-1600", 0, 0},
                          Case{" 99 - 03 ", 1999, 2003}, Case{"99-03-05", 0, 0}}) {
        const auto r = ParseYearRange(c.text);
        if (c.first == 0) {
            EXPECT_FALSE(r.has_value()) << c.text;
        } else {
            ASSERT_TRUE(r.has_value()) << c.text;
            EXPECT_EQ(r->first, c.first) << c.text;
            EXPECT_EQ(r->second, c.last) << c.text;
        }
    }
    // 50 is the last short year put into the 2000s.
    EXPECT_EQ(WidenYear(50), 2050);
    EXPECT_EQ(WidenYear(51), 1951);
    EXPECT_EQ(WidenYear(2024), 2024);
}

TEST(HolidayRange, YearsBuiltInOnePassStaySorted) {
    const TFeierRecList five = HolidaysOfYears(1999, 2003);
    EXPECT_EQ(five.Count(), 5 * kHolidayCount);
    for (int i = 1; i < five.Count(); ++i) {
        EXPECT_LE(five[i - 1].Date, five[i].Date) << i;
    }
    // Both end years count, which makes 2617 years.
    EXPECT_EQ(HolidaysOfYears(1583, 4199).Count(), (4199 - 1583 + 1) * kHolidayCount);
}
