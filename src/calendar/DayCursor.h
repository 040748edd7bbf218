#pragma once
// The keyboard's day cursor of a month calendar, without a screen: the days the
// grid shows, where each lies, and how the cursor moves by days and weeks and
// extends to a range of days.
#include "calendar/Band.h"
#include "calendar/MonthGrid.h"

#include <vector>

namespace mirvalo {

// A day as the grid shows it: its date, its column among all week columns of
// the shown months, its weekday row and its box in the paint box.
struct TShownDay {
    int day = 0, month = 0, year = 0;
    int dayNumber = 0;
    int column = 0;
    int row = 0;
    TGridRect box;
};

// Every day of the shown months, month by month and day by day, into days
// (emptied first; its storage is reused, so a step through the years allocates
// nothing once the longest view was shown).
void ShownDays(const TCalendarView& view, std::vector<TShownDay>& days);
// The number of week columns of all shown months together.
int ShownColumns(const TCalendarView& view);
// Whether the view shows the day.
bool ViewShows(const TCalendarView& view, int dayNumber);

// The cursor is a day; a range reaches from the anchor to the cursor.
struct TDayCursor {
    int dayNumber = 0;
    int anchor = 0; // 0 = no range

    bool HasRange() const { return anchor != 0 && anchor != dayNumber; }
    int First() const { return HasRange() ? std::min(anchor, dayNumber) : dayNumber; }
    int Last() const { return HasRange() ? std::max(anchor, dayNumber) : dayNumber; }
    bool Covers(int n) const { return n >= First() && n <= Last(); }
};

// Where the cursor starts in a view: today when it is shown, else the first day
// of the first month shown.
int CursorStart(const TCalendarView& view, int todayDayNumber);

// Moves the cursor by delta days; with extend the range grows from where the
// cursor was, without it the range is given up. A day the view does not show
// moves the view a month at a time until it does (as the month keys would).
// Returns false, changing nothing, when the day would leave the years 1..9999.
bool MoveDayCursor(TDayCursor& cursor, int delta, bool extend, TCalendarView& view);

// The cursor brought back into a view that the month and year keys, the scroll
// bar or a resize moved: the same day of the first shown month (at most its
// last day) when the view no longer shows it. The range is given up then.
void KeepCursorInView(TDayCursor& cursor, const TCalendarView& view);

// A range of days as a band over them would give it: every day, Monday and
// Sunday seen, first and last day number.
TBand BandOfDays(int firstDayNumber, int lastDayNumber);

} // namespace mirvalo
