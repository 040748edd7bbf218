#pragma once
// Clicks and rubber bands over a month calendar, without a screen: which days a
// band covers, and the appointments of those days as the per-day selection of a
// click would give them, found with one selection of the year.
#include "calendar/MonthGrid.h"
#include "store/DataBase.h"

#include <vector>

namespace mirvalo {

// HitTest limited to the months the window shows: a window may be wider than
// its months, and the strip beyond them hits nothing.
THitResult HitTestShown(int x, int y, const TCalendarView& view, const TDayMarks& marks);

struct TBandDay {
    int day = 0;
    int month = 0;
    int year = 0;
    bool hasAppointment = false;
};

struct TBand {
    std::vector<TBandDay> days; // each day once, in the order sampled
    bool monday = false;
    bool sunday = false;
    int firstDayNumber = 10000000;
    int lastDayNumber = 0;
};

// The days under the rectangle between two corners (in any order): sampled one
// box pitch apart from its near edges and at its far edges, so a band straight
// down one column or ending inside the last box still covers it.
TBand SampleBand(int x0, int y0, int x1, int y1, const TCalendarView& view, const TDayMarks& marks);

// Appends the appointments of the band's days that have appointments: for each
// day those a click's selection with the filters would find, projected onto the
// day. One selection of the year, not one per day.
void CollectBandAppointments(TDataBase& db, const TBand& band, char stateFilter, char periodFilter, TKalRecList& out);

} // namespace mirvalo
