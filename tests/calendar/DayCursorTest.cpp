#include "calendar/DayCursor.h"
#include "dates/Helper.h"

#include <gtest/gtest.h>

using namespace mirvalo;

TEST(DayCursor, ShownDaysFollowTheGrid) {
    const TCalendarView view{2027, 1, 2};
    std::vector<TShownDay> days;
    ShownDays(view, days);
    ASSERT_EQ(days.size(), 31u + 28u);
    EXPECT_EQ(ShownColumns(view), WeekColumns(1, 2027) + WeekColumns(2, 2027));
    // 1 January 2027 is a Friday: first column, row 4; February starts after January's columns.
    EXPECT_EQ(days[0].column, 0);
    EXPECT_EQ(days[0].row, 4);
    EXPECT_EQ(days[31].column, WeekColumns(1, 2027));
    EXPECT_EQ(days[31].box, DayBox(BlockX0(1), DayCellOf(1, 2, 2027).column, DayCellOf(1, 2, 2027).row));
    // A view reaching past December shows December last.
    ShownDays(TCalendarView{2027, 12, 3}, days);
    EXPECT_EQ(days.size(), 31u);
}

TEST(DayCursor, MovesByDaysAndWeeksAndTakesTheViewAlong) {
    struct Case {
        int first, count;        // view of 2027
        int d, m, delta;         // cursor and step
        int nd, nm, ny;          // cursor after
        int viewYear, viewFirst; // view after
    };
    for (const Case& c : {
             Case{1, 2, 6, 1, 1, 7, 1, 2027, 2027, 1},     // within the view
             Case{1, 2, 27, 2, 7, 6, 3, 2027, 2027, 2},    // a week past February: one month on
             Case{1, 1, 1, 1, -1, 31, 12, 2026, 2026, 12}, // back over the year's start
             Case{11, 2, 31, 12, 1, 1, 1, 2028, 2028, 1},  // forward over its end
             Case{1, 12, 31, 12, 7, 7, 1, 2028, 2028, 1},  // a whole-year view steps a year
         }) {
        TCalendarView view{2027, c.first, c.count};
        TDayCursor cursor{DayNumber(c.d, c.m, 2027)};
        ASSERT_TRUE(MoveDayCursor(cursor, c.delta, false, view));
        EXPECT_EQ(cursor.dayNumber, DayNumber(c.nd, c.nm, c.ny)) << c.d << "." << c.m << " " << c.delta;
        EXPECT_EQ(view.DisplayYear, c.viewYear);
        EXPECT_EQ(view.FirstMonth, c.viewFirst);
        EXPECT_TRUE(ViewShows(view, cursor.dayNumber));
    }
    TCalendarView end{9999, 12, 1};
    TDayCursor last{DayNumber(31, 12, 9999)};
    EXPECT_FALSE(MoveDayCursor(last, 1, false, end));
    EXPECT_EQ(last.dayNumber, DayNumber(31, 12, 9999));
}

TEST(DayCursor, ShiftExtendsARangeAndAPlainMoveGivesItUp) {
    TCalendarView view{2027, 1, 2};
    TDayCursor cursor{DayNumber(4, 1, 2027)}; // a Monday
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(MoveDayCursor(cursor, 1, true, view));
    }
    EXPECT_TRUE(cursor.HasRange());
    EXPECT_EQ(cursor.First(), DayNumber(4, 1, 2027));
    EXPECT_EQ(cursor.Last(), DayNumber(10, 1, 2027));
    const TBand week = BandOfDays(cursor.First(), cursor.Last());
    EXPECT_EQ(week.days.size(), 7u);
    EXPECT_TRUE(week.monday && week.sunday); // a full week, as a band down one column
    EXPECT_EQ(week.firstDayNumber, DayNumber(4, 1, 2027));
    EXPECT_EQ(week.lastDayNumber, DayNumber(10, 1, 2027));
    const TBand workdays = BandOfDays(DayNumber(8, 1, 2027), DayNumber(4, 1, 2027));
    EXPECT_FALSE(workdays.sunday);
    EXPECT_EQ(workdays.days.size(), 5u);

    // Back over the anchor the range turns round it.
    ASSERT_TRUE(MoveDayCursor(cursor, -14, true, view));
    EXPECT_EQ(cursor.First(), DayNumber(27, 12, 2026));
    EXPECT_EQ(cursor.Last(), DayNumber(4, 1, 2027));
    ASSERT_TRUE(MoveDayCursor(cursor, 1, false, view));
    EXPECT_FALSE(cursor.HasRange());
}

TEST(DayCursor, StartsTodayAndFollowsTheMonthKeys) {
    const TCalendarView view{2027, 1, 2};
    EXPECT_EQ(CursorStart(view, DayNumber(6, 2, 2027)), DayNumber(6, 2, 2027));
    EXPECT_EQ(CursorStart(view, DayNumber(6, 3, 2027)), DayNumber(1, 1, 2027));
    TDayCursor cursor{DayNumber(31, 1, 2027), DayNumber(20, 1, 2027)};
    KeepCursorInView(cursor, TCalendarView{2027, 2, 2}); // January left the view
    EXPECT_EQ(cursor.dayNumber, DayNumber(28, 2, 2027));
    EXPECT_FALSE(cursor.HasRange());
    KeepCursorInView(cursor, TCalendarView{2028, 2, 2}); // the year key: same day a year on
    EXPECT_EQ(cursor.dayNumber, DayNumber(28, 2, 2028));
    TDayCursor kept{DayNumber(10, 3, 2028), DayNumber(9, 3, 2028)};
    KeepCursorInView(kept, TCalendarView{2028, 2, 2});
    EXPECT_TRUE(kept.HasRange()); // still shown: nothing changes
}
