/*
 * Checks the calendar's arithmetic without a window: week numbers, the place of a day in the grid,
 * hit testing, day marks, texts, navigation and selection templates. DayCellOf gives a date its
 * column and weekday row, DayBox turns these into pixels, and HitTest goes the opposite way, so
 * the tests play them against each other. The marks come from ComputeDayMarks, with or without a
 * holiday list. Each test builds its own data and keeps no state for the next.
 */
#include "calendar/MonthGrid.h"
#include "dates/Helper.h"
#include "dates/Holidays.h"
#include "support/CoreRecords.h"

#include <gtest/gtest.h>

using namespace mirvalo;

TEST(MonthGrid, WeekNumbersOfTheFirstColumn) {
    struct Case {
        int month, year, week;
    };
    // Column 0 gets the number of its week counted within the year, and 0 if the week belongs to
    // the year before. January 2021 fills five columns, weeks 0 to 4, so February begins with 5.
    for (const Case& c : {
             Case{1, 2021, 0},   // 1 January 2021 is a Friday: its week belongs to 2020
             Case{2, 2021, 5},   //
             Case{12, 2024, 48}, // December 2024: 48 .. 53
             Case{1, 2024, 1},   // a Monday
             Case{1, 2026, 1},   // a Thursday still starts week 1
         }) {
        EXPECT_EQ(FirstWeekNumber(c.month, c.year), c.week) << c.month << "/" << c.year;
    }
    EXPECT_EQ(WeekColumns(12, 2024), 6);
    // 1 December 2024 is a Sunday and stands alone in column 0. The 30th is then cell 6 + 29 = 35,
    // which is column 5, row 0, and the last week is 48 + 6 - 1 = 53.
    EXPECT_EQ(FirstWeekNumber(12, 2024) + WeekColumns(12, 2024) - 1, 53);
    EXPECT_EQ(DayCellOf(30, 12, 2024).column, 5); // 30 and 31 December in the last column
    EXPECT_EQ(DayCellOf(31, 12, 2024).row, 1);    // a Tuesday
    EXPECT_EQ(WeekColumns(1, 2021), 5);
}

TEST(MonthGrid, HitTestAgreesWithEveryPixelOfEveryBox) {
    TDayMarks marks;
    // With two blocks each, these starts cover January, February, November and December, so both
    // the first block and a shifted one are tested. 2024 also brings in 29 February.
    for (int first : {1, 11}) {
        for (int k = 0; k < 2 && first + k <= 12; ++k) {
            const int m = first + k;
            for (int d = 1; d <= DaysInMonth(m, 2024); ++d) {
                const TDayCell cell = DayCellOf(d, m, 2024);
                const TGridRect box = DayBox(BlockX0(k), cell.column, cell.row);
                for (int y = box.top; y < box.bottom; ++y) {
                    for (int x = box.left; x < box.right; ++x) {
                        const THitResult h = HitTest(x, y, first, 2024, marks);
                        // ASSERT and not EXPECT: a wrong offset would otherwise report a failure
                        // for thousands of pixels.
                        ASSERT_TRUE(h.hit) << d << "." << m << " at " << x << "," << y;
                        ASSERT_EQ(h.day, d);
                        ASSERT_EQ(h.month, m);
                        ASSERT_EQ(h.weekdayRow, cell.row);
                    }
                }
            }
        }
    }
}

TEST(MonthGrid, HitTestMarginsGapsAndSpanCorner) {
    TDayMarks marks;
    // March 2024 starts on a Friday (row 4 of column 0); block 0.
    const int x0 = BlockX0(0);
    EXPECT_FALSE(HitTest(x0 + 20, 100, 3, 2024, marks).hit);          // weekday names
    EXPECT_FALSE(HitTest(x0 + 50, 57, 3, 2024, marks).hit);           // above the first row
    // Column 0 is the week of 26 February to 3 March. Its Monday lies in the grid but not in the
    // month, so it is no hit.
    EXPECT_FALSE(HitTest(x0 + 50, 60, 3, 2024, marks).hit);           // Monday of column 0: February
    EXPECT_FALSE(HitTest(x0 + 50, 60 + 25 * 7, 3, 2024, marks).hit);  // below Sunday
    EXPECT_FALSE(HitTest(BlockX0(1) + 50, 160, 12, 2024, marks).hit); // month 13
    // The gap between two boxes hits a neighbour: 5 px left of a box, 3 below it.
    const TDayCell c = DayCellOf(1, 3, 2024);
    const TGridRect box = DayBox(x0, c.column, c.row);
    EXPECT_EQ(HitTest(box.left - 5, box.top, 3, 2024, marks).day, 1);
    // The space below a box belongs to it for three pixels, bottom to bottom + 2; the next pixel
    // belongs to the day below, Saturday the 2nd.
    EXPECT_EQ(HitTest(box.left, box.bottom + 2, 3, 2024, marks).day, 1);
    EXPECT_EQ(HitTest(box.left, box.bottom + 3, 3, 2024, marks).day, 2);

    const TGridRect corner = SpanCorner(x0, c.column, c.row);
    // The same pixel is tested before and after the mark is set: the place alone is not enough,
    // the day must also have a span.
    EXPECT_FALSE(HitTest(corner.left, corner.top, 3, 2024, marks).onSpanMark); // no span: no mark
    marks.Set(1, 3, MarkSpan);
    EXPECT_TRUE(HitTest(corner.left, corner.top, 3, 2024, marks).onSpanMark);
    // The corner's right edge is exclusive: right - 1 is inside and right is outside.
    EXPECT_TRUE(HitTest(corner.right - 1, corner.top + 4, 3, 2024, marks).onSpanMark);
    EXPECT_FALSE(HitTest(corner.right, corner.top, 3, 2024, marks).onSpanMark);
}

using mirvalo::test::MakeRec;

// The calendar marks its holidays without a holiday list; the marks must be those
// the list gives, in every year the holidays are known for.
TEST(MonthGrid, HolidayMarksWithoutAListEqualThoseOfTheList) {
    TKalRecList list;
    // A monthly record puts appointment marks beside the holiday marks, so the two overloads are
    // compared on more than holidays.
    list.Add(MakeRec(31, 0, 0));
    for (int year = 1583; year <= 4199; ++year) {
        TFeierRecList holidays;
        holidays.ComputeHolidays(static_cast<std::uint16_t>(year));
        TDayMarks fromList;
        ComputeDayMarks(fromList, holidays, list, year);
        TDayMarks direct;
        ComputeDayMarks(direct, list, year);
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d) {
                // Stops at the first difference; the loops compare 2617 years with 372 places
                // each.
                ASSERT_EQ(direct.Get(d, m), fromList.Get(d, m)) << d << "." << m << "." << year;
            }
        }
    }
}

TEST(MonthGrid, DayMarksOfAYear) {
    TFeierRecList holidays;
    holidays.ComputeHolidays(2024);
    TKalRecList list;
    list.Add(MakeRec(31, 0, 0));                 // monthly on the 31st
    list.Add(MakeRec(29, 2, 0));                 // yearly on 29 February
    list.Add(MakeRec(28, 12, 2023, 3, 1, 2024)); // span over new year
    list.Add(MakeRec(30, 12, 2024, 2, 1, 2025)); // span beyond the year
    list.Add(MakeRec(5, 6, 2023));               // another year: no mark
    list.Add(MakeRec(10, 8, 2024, 5, 8, 2024));  // end before start: no span
    TDayMarks marks;
    ComputeDayMarks(marks, holidays, list, 2024);
    // A monthly record on the 31st marks the seven months that have such a day; the shorter months
    // are passed over.
    for (int m : {1, 3, 5, 7, 8, 10, 12}) {
        EXPECT_TRUE(marks.Has(31, m, MarkAppointment)) << m;
    }
    EXPECT_TRUE(marks.Has(29, 2, MarkAppointment));
    // Of the span from 28 December 2023 the year 2024 sees 1 to 3 January. They get the span mark
    // alone, as the appointment mark belongs to the start day, which lies in 2023.
    for (int d = 1; d <= 3; ++d) {
        EXPECT_TRUE(marks.Has(d, 1, MarkSpan)) << d;
        EXPECT_FALSE(marks.Has(d, 1, MarkAppointment)) << d;
    }
    EXPECT_FALSE(marks.Has(4, 1, MarkSpan));
    // The other side of the year's end: the span is cut off after 31 December, and its start on
    // the 30th has the appointment mark.
    EXPECT_TRUE(marks.Has(31, 12, MarkSpan));
    EXPECT_TRUE(marks.Has(30, 12, MarkAppointment)); // starts in the year
    EXPECT_FALSE(marks.Has(5, 6, MarkAppointment));
    EXPECT_FALSE(marks.Has(10, 8, MarkSpan));
    EXPECT_TRUE(marks.Has(25, 12, MarkHoliday));
    EXPECT_TRUE(marks.Has(31, 10, MarkHoliday)); // Reformationstag
    EXPECT_FALSE(marks.Has(14, 2, MarkHoliday)); // Valentinstag is a special day
}

TEST(MonthGrid, CaptionAndStatusTexts) {
    struct Case {
        char state, period;
        int first, count, year;
        const char* caption;
    };
    // The period word comes before the state word, with a comma if both are there. With '*' for
    // both, nothing is put in and the two blanks around the gap remain. The last month is first +
    // count - 1, so 10 and 3 give "10. - 12."; a single month is written without a range.
    for (const Case& c : {
             Case{'A', '*', 3, 1, 2024, "Kalender: aktive Termine  (03. 2024)"},
             Case{'*', '*', 10, 3, 2024, "Kalender:  Termine  (10. - 12. 2024)"},
             Case{'Q', 'E', 1, 2, 2025, "Kalender: einmalige, quittierte Termine  (01. - 02. 2025)"},
             Case{'*', 'J', 1, 12, 2025, "Kalender: jährliche Termine  (01. - 12. 2025)"},
             Case{'L', 'M', 5, 1, 2025, "Kalender: monatliche, zu löschende Termine  (05. 2025)"},
         }) {
        EXPECT_EQ(CalendarCaption(c.state, c.period, c.first, c.count, c.year), c.caption);
    }
    EXPECT_EQ(CalendarStatus(2024, 17), " Anzahl der Termine in 2024: 17");
}

TEST(MonthGrid, NavigationAndWidths) {
    TCalendarView v{2024, 10, 3};
    // For three months 10 is the last start (12 - 3 + 1), so the step goes to January 2025. The
    // way back from January leads to that last start again, not to December.
    v.MonthPlus1();
    EXPECT_EQ(v.DisplayYear, 2025);
    EXPECT_EQ(v.FirstMonth, 1);
    v.MonthMinus1();
    EXPECT_EQ(v.DisplayYear, 2024);
    EXPECT_EQ(v.FirstMonth, 10);
    // Twelve months can start in January alone, so a month step becomes a year step.
    TCalendarView all{2024, 1, 12};
    all.MonthPlus1();
    EXPECT_EQ(all.DisplayYear, 2025);
    EXPECT_EQ(all.FirstMonth, 1);
    TCalendarView home{2030, 12, 2};
    // Home goes to the given month and year but keeps two months within the year: 12 becomes 12 -
    // 2 + 1 = 11.
    home.Home(12, 2026);
    EXPECT_EQ(home.DisplayYear, 2026);
    EXPECT_EQ(home.FirstMonth, 11);

    EXPECT_EQ(ClientWidthFor(3), 750);
    EXPECT_EQ(MonthCountForWidth(540), 2);
    // Two months need 540, yet they are taken from 505 on, 35 less. Beyond that the count is held
    // between 1 and 12, even for a width of 0.
    EXPECT_EQ(MonthCountForWidth(504), 1);
    EXPECT_EQ(MonthCountForWidth(505), 2);
    EXPECT_EQ(MonthCountForWidth(750), 3);
    EXPECT_EQ(MonthCountForWidth(294), 1);
    EXPECT_EQ(MonthCountForWidth(260), 1);
    EXPECT_EQ(MonthCountForWidth(10000), 12);
    EXPECT_EQ(MonthCountForWidth(0), 1);
}

TEST(MonthGrid, SelectionTemplates) {
    // The year template leaves the day fields at zero and puts the year into both start and end.
    // The filters for state and period travel in the record itself.
    const TKalRec y = YearTemplate(2024, 'A', '*');
    EXPECT_EQ(y.Year, 2024);
    EXPECT_EQ(y.EndYear, 2024);
    EXPECT_EQ(y.Day, 0);
    EXPECT_EQ(y.EndDay, 0);
    EXPECT_EQ(y.State, 'A');
    EXPECT_EQ(y.Period, '*');
    const TKalRec d = DayTemplate(3, 4, 2024, true, '*', 'E');
    // The flag decides whether the day is copied into EndDay; with false it stays 0. EndYear stays
    // 0 here, unlike in the year template.
    EXPECT_EQ(d.EndDay, 3);
    EXPECT_EQ(d.EndYear, 0);
    EXPECT_EQ(DayTemplate(3, 4, 2024, false, '*', 'E').EndDay, 0);
}
