#include "calendar/DayNames.h"
#include "dates/Helper.h"
#include "support/CoreRecords.h"

#include <gtest/gtest.h>

using namespace mirvalo;
using mirvalo::test::MakeRec;

TEST(DayNames, CellNamesSayWeekdayDateTodayHolidaysAppointmentsAndSpans) {
    struct Case {
        int d, m, y;
        std::uint8_t marks;
        int count;
        bool today;
        const char* name;
    };
    for (const Case& c : {
             Case{6, 1, 2027, MarkHoliday | MarkAppointment, 2, false,
                  "Mittwoch, 6. Januar 2027, Heilige Drei Könige, 2 Termine"},
             Case{7, 1, 2027, 0, 0, false, "Donnerstag, 7. Januar 2027, keine Termine"},
             Case{7, 1, 2027, MarkAppointment, 1, true, "Donnerstag, 7. Januar 2027, heute, 1 Termin"},
             // A special day is named although the grid does not paint it red.
             Case{14, 2, 2027, 0, 0, false, "Sonntag, 14. Februar 2027, Valentinstag, keine Termine"},
             // Several names of one date become a spoken list.
             Case{31, 10, 2027, MarkHoliday, 0, false,
                  "Sonntag, 31. Oktober 2027, Halloween, Reformationstag, Ende Sommerzeit, keine Termine"},
             Case{29, 2, 2024, MarkSpan, 0, false,
                  "Donnerstag, 29. Februar 2024, keine Termine, im Zeitraum eines Termins"},
         }) {
        EXPECT_EQ(DayCellName(c.d, c.m, c.y, c.marks, c.count, c.today), c.name);
    }
}

TEST(DayNames, CountsFollowTheMarksOfEachPeriod) {
    TKalRecList list;
    list.Add(MakeRec(6, 1, 2027));               // one-off in the shown year
    list.Add(MakeRec(6, 1, 2026));               // one-off of another year: not this one
    list.Add(MakeRec(6, 1, 0));                  // yearly
    list.Add(MakeRec(31, 0, 0));                 // monthly on the 31st
    list.Add(MakeRec(28, 12, 2026, 3, 1, 2027)); // starts the year before: span only
    TDayCounts counts;
    CountDayAppointments(counts, list, 2027);
    EXPECT_EQ(counts.Get(6, 1), 2);
    EXPECT_EQ(counts.Get(31, 1), 1);
    EXPECT_EQ(counts.Get(31, 3), 1);
    EXPECT_EQ(counts.Get(1, 1), 0);
    EXPECT_EQ(counts.Get(28, 12), 0);
    EXPECT_EQ(counts.Get(0, 0), 0);
    EXPECT_EQ(counts.Get(40, 13), 0);
}

TEST(DayNames, GridAndRangeNames) {
    EXPECT_EQ(CalendarGridName('A', '*', 1, 2, 2027), "Kalender Januar bis Februar 2027, aktive Termine");
    EXPECT_EQ(CalendarGridName('*', '*', 3, 1, 2024), "Kalender März 2024, alle Termine");
    EXPECT_EQ(CalendarGridName('Q', 'J', 11, 3, 2024),
              "Kalender November bis Dezember 2024, jährliche, quittierte Termine");
    EXPECT_EQ(DayRangeName(DayNumber(10, 1, 2027), DayNumber(4, 1, 2027)),
              "Bereich von Montag, 4. Januar 2027 bis Sonntag, 10. Januar 2027, 7 Tage");
    EXPECT_EQ(DayRangeName(DayNumber(1, 1, 2027), DayNumber(1, 1, 2027)),
              "Bereich von Freitag, 1. Januar 2027 bis Freitag, 1. Januar 2027, 1 Tag");
}
