/*
 * Tests the band a user draws across the calendar: first which days a rectangle covers, then which
 * appointments those days yield. Points are computed from the same layout functions the calendar
 * uses, so the tests hold no pixel positions for days. The collected appointments are compared
 * with a plain selection for each day, which serves as the reference.
 */
#include "calendar/Band.h"
#include "dates/Helper.h"
#include "store/StoreFixture.h"

#include <gtest/gtest.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

TCalendarView View(int first, int count, int year) {
    TCalendarView v;
    v.FirstMonth = first;
    v.MonthCount = count;
    v.DisplayYear = year;
    return v;
}

// The centre of a day's box.
std::pair<int, int> Centre(int d, int m, const TCalendarView& v) {
    // The block is chosen by the month's distance from the first one shown, so m must lie within
    // the view. The middle of the box keeps clear of its borders.
    const TDayCell c = DayCellOf(d, m, v.DisplayYear);
    const TGridRect b = DayBox(BlockX0(m - v.FirstMonth), c.column, c.row);
    return {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
}

} // namespace

TEST(Band, SamplesColumnsRowsAndFarEdges) {
    const TCalendarView v = View(1, 1, 2024);
    TDayMarks marks;
    // Straight down one column: Monday 1 January to Sunday 7 January 2024.
    auto [x1, y1] = Centre(1, 1, v);
    auto [x7, y7] = Centre(7, 1, v);
    TBand b = SampleBand(x1, y1, x7, y7, v, marks);
    EXPECT_EQ(b.days.size(), 7u);
    EXPECT_TRUE(b.monday && b.sunday);
    EXPECT_EQ(b.firstDayNumber, DayNumber(1, 1, 2024));
    EXPECT_EQ(b.lastDayNumber, DayNumber(7, 1, 2024));
    // Monday to Friday: no full weeks; drawn from bottom right to top left.
    auto [x5, y5] = Centre(5, 1, v);
    // The corners are swapped on purpose: the direction of drawing must not matter. Monday to
    // Friday are 5 days, and without the Sunday the band holds no full week.
    b = SampleBand(x5, y5, x1, y1, v, marks);
    EXPECT_EQ(b.days.size(), 5u);
    EXPECT_FALSE(b.sunday);
    // Outside every day: nothing.
    EXPECT_TRUE(SampleBand(0, 0, 30, 30, v, marks).days.empty());
    // The strip right of the only month shown belongs to no day.
    EXPECT_FALSE(HitTestShown(260 + 60, y1, v, marks).hit);
    EXPECT_TRUE(HitTestShown(x1, y1, v, marks).hit);
}

namespace {
class BandSelectTest : public StoreTest {};

// Turns a selection into sorted keys, so that two lists compare equal whatever their order. The
// shown month and year are used because a recurring record stores 0 there: a monthly one on day 3
// appears as 3.1.2024 and again as 3.2.2024.
std::vector<std::string> Keys(const TKalRecList& list) {
    std::vector<std::string> keys;
    for (const TKalRec& r : list) {
        keys.push_back(std::to_string(r.RecNo) + "@" + std::to_string(r.Day) + "." + std::to_string(r.ShowMonth) + "." +
                       std::to_string(r.ShowYear));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}
} // namespace

TEST_F(BandSelectTest, AppointmentsOfABandEqualTheDayByDaySelections) {
    AddOn(3, 1, 2024, "einmalig");
    AddOn(3, 0, 0, "monatlich");
    AddOn(4, 2, 0, "jährlich");
    AddOn(5, 1, 2023, "Vorjahr");
    AddOn(6, 1, 2024, "quittiert", [](TKalRec& r) { r.State = 'Q'; });
    // Day 31 does not exist in February, so both ways must treat the short month alike.
    AddOn(31, 0, 0, "Monatsende");
    TCalendarView v = View(1, 2, 2024);
    TDayMarks marks;
    // All days are marked, so neither way can miss one for want of a mark.
    for (int m = 1; m <= 2; ++m) {
        for (int d = 1; d <= DaysInMonth(m, 2024); ++d) {
            marks.Set(d, m, MarkAppointment);
        }
    }
    // From the first box of January to the last of February, 6 columns of 7 rows per month. Boxes
    // without a day add nothing, which leaves 31 + 29 in the leap year 2024.
    const TGridRect first = DayBox(BlockX0(0), 0, 0);
    const TGridRect last = DayBox(BlockX0(1), 5, 6);
    const TBand band = SampleBand(first.left + 1, first.top + 1, last.right - 1, last.bottom - 1, v, marks);
    ASSERT_EQ(band.days.size(), 31u + 29u);
    for (const char state : {'A', '*'}) {
        TKalRecList viaBand;
        CollectBandAppointments(db, band, state, '*', viaBand);
        TKalRecList dayByDay;
        for (const TBandDay& d : band.days) {
            dayByDay.AddAll(db.SelectTermine(DayTemplate(d.day, d.month, d.year, false, state, '*')));
        }
        EXPECT_EQ(Keys(viaBand), Keys(dayByDay)) << state;
        // Guards against a hollow success, as two empty lists would also be equal.
        EXPECT_GT(viaBand.Count(), 4);
    }
}
