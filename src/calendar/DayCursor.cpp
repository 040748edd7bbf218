/*
 * Maps the days of a month view to grid places and moves a keyboard cursor over them. Positions
 * are day numbers, so steps across month and year ends are plain additions. MoveDayCursor makes
 * the view follow the cursor, while KeepCursorInView makes the cursor follow the view; a selected
 * range becomes a TBand through BandOfDays.
 */
#include "calendar/DayCursor.h"

#include "dates/Helper.h"

#include <algorithm>

namespace mirvalo {

namespace {

// A view ends with December of its year: first month 11 with a count of 3 gives 12, not 13.
int LastShownMonth(const TCalendarView& view) {
    return std::min(12, view.FirstMonth + view.MonthCount - 1);
}

} // namespace

void ShownDays(const TCalendarView& view, std::vector<TShownDay>& days) {
    days.clear();
    // Sum of the week columns of the months before. If the first month has 5, the second month's
    // cells are shifted by 5, while their boxes use the column within the month and the block's
    // own left edge.
    int columnBase = 0;
    const int year = view.DisplayYear;
    for (int m = view.FirstMonth; m <= LastShownMonth(view); ++m) {
        const int k = m - view.FirstMonth;
        for (int d = 1; d <= DaysInMonth(m, year); ++d) {
            const TDayCell cell = DayCellOf(d, m, year);
            days.push_back({d, m, year, DayNumber(d, m, year), columnBase + cell.column, cell.row,
                            DayBox(BlockX0(k), cell.column, cell.row)});
        }
        columnBase += WeekColumns(m, year);
    }
}

int ShownColumns(const TCalendarView& view) {
    int columns = 0;
    for (int m = view.FirstMonth; m <= LastShownMonth(view); ++m) {
        columns += WeekColumns(m, view.DisplayYear);
    }
    return columns;
}

bool ViewShows(const TCalendarView& view, int dayNumber) {
    return dayNumber >= DayNumber(1, view.FirstMonth, view.DisplayYear) &&
           dayNumber <=
               DayNumber(DaysInMonth(LastShownMonth(view), view.DisplayYear), LastShownMonth(view), view.DisplayYear);
}

int CursorStart(const TCalendarView& view, int todayDayNumber) {
    return ViewShows(view, todayDayNumber) ? todayDayNumber : DayNumber(1, view.FirstMonth, view.DisplayYear);
}

bool MoveDayCursor(TDayCursor& cursor, int delta, bool extend, TCalendarView& view) {
    const int target = cursor.dayNumber + delta;
    // Checked before anything is changed, so a refused move leaves cursor, range and view alone.
    if (target < DayNumber(1, 1, 1) || target > DayNumber(31, 12, 9999)) {
        return false;
    }
    if (extend) {
        // Only the first extending step sets the anchor. From day 100, two steps of +7 give anchor
        // 100 and cursor 114.
        if (cursor.anchor == 0) {
            cursor.anchor = cursor.dayNumber;
        }
    } else {
        cursor.anchor = 0;
    }
    cursor.dayNumber = target;
    // A week step leaves the view by at most one month: the loop ends soon.
    while (delta != 0 && !ViewShows(view, target)) {
        // The view moves only the way delta points, so the cursor should lie in the view before
        // the call; KeepCursorInView brings it there.
        if (delta > 0) {
            view.MonthPlus1();
        } else {
            view.MonthMinus1();
        }
    }
    return true;
}

void KeepCursorInView(TDayCursor& cursor, const TCalendarView& view) {
    if (cursor.dayNumber != 0 && ViewShows(view, cursor.dayNumber)) {
        return;
    }
    std::uint16_t d = 1, m = 1, y = 1;
    if (cursor.dayNumber != 0) {
        DayNumberToDate(cursor.dayNumber, d, m, y);
    }
    // Limits the day to the month's length: from 31 January to a view starting in February 2023 it
    // becomes the 28th. An unset cursor goes to the 1st.
    const int day = std::min<int>(d, DaysInMonth(view.FirstMonth, view.DisplayYear));
    cursor.dayNumber = DayNumber(day, view.FirstMonth, view.DisplayYear);
    cursor.anchor = 0;
}

TBand BandOfDays(int firstDayNumber, int lastDayNumber) {
    TBand band;
    for (int n = std::min(firstDayNumber, lastDayNumber); n <= std::max(firstDayNumber, lastDayNumber); ++n) {
        std::uint16_t d = 0, m = 0, y = 0;
        DayNumberToDate(n, d, m, y);
        // WeekdayOf counts from 0 for Monday to 6 for Sunday.
        band.monday = band.monday || WeekdayOf(n) == 0;
        band.sunday = band.sunday || WeekdayOf(n) == 6;
        band.firstDayNumber = std::min(band.firstDayNumber, n);
        band.lastDayNumber = std::max(band.lastDayNumber, n);
        // Every day is looked up: the range may reach beyond the year whose marks
        // the window holds, and a day without appointments adds nothing.
        band.days.push_back({d, m, y, true});
    }
    return band;
}

} // namespace mirvalo
