/*
 * Finds the days below a rectangle by testing sample points, then gathers their appointments.
 * SampleBand passes each point through HitTestShown and notes every day once;
 * CollectBandAppointments takes that list and needs one database selection per year found in it.
 */
#include "calendar/Band.h"

#include "dates/Helper.h"

#include <algorithm>
#include <array>
#include <set>

namespace mirvalo {

THitResult HitTestShown(int x, int y, const TCalendarView& view, const TDayMarks& marks) {
    THitResult hit = HitTest(x, y, view.FirstMonth, view.DisplayYear, marks);
    // With FirstMonth 3 and two months, 4 is the last month shown, and a hit in 5 is dropped.
    if (hit.hit && hit.month > view.FirstMonth + view.MonthCount - 1) {
        return {};
    }
    return hit;
}

TBand SampleBand(int x0, int y0, int x1, int y1, const TCalendarView& view, const TDayMarks& marks) {
    const int left = std::min(x0, x1);
    const int right = std::max(x0, x1);
    const int top = std::min(y0, y1);
    const int bottom = std::max(y0, y1);
    std::vector<int> xs;
    // From 10 to 90 the samples are 10, 45, 80 and then 90 from the line after the loop. With left
    // equal to right the loop adds nothing and one sample remains.
    for (int x = left; x < right; x += 35) {
        xs.push_back(x);
    }
    xs.push_back(right);
    std::vector<int> ys;
    for (int y = top; y < bottom; y += 25) {
        ys.push_back(y);
    }
    ys.push_back(bottom);
    TBand band;
    std::set<int> seen;
    for (int x : xs) {
        for (int y : ys) {
            const THitResult h = HitTestShown(x, y, view, marks);
            if (!h.hit) {
                continue;
            }
            const int n = DayNumber(h.day, h.month, h.year);
            // Several samples can fall into one box; the day number lets it count once.
            if (!seen.insert(n).second) {
                continue;
            }
            band.monday = band.monday || h.weekdayRow == 0;
            band.sunday = band.sunday || h.weekdayRow == 6;
            band.firstDayNumber = std::min(band.firstDayNumber, n);
            band.lastDayNumber = std::max(band.lastDayNumber, n);
            band.days.push_back({h.day, h.month, h.year, marks.Has(h.day, h.month, MarkAppointment)});
        }
    }
    return band;
}

void CollectBandAppointments(TDataBase& db, const TBand& band, char stateFilter, char periodFilter, TKalRecList& out) {
    std::set<int> years;
    for (const TBandDay& d : band.days) {
        if (d.hasAppointment) {
            years.insert(d.year);
        }
    }
    for (const int year : years) {
        // Everything of the year and every periodic appointment, with the filters.
        TKalRec t = TKalRec::Template();
        t.Year = static_cast<std::uint16_t>(year);
        t.State = stateFilter;
        t.Period = periodFilter;
        // The list belongs to the database and byDay points into it, so no other selection may run
        // before this pass ends.
        const TKalRecList& found = db.SelectTermine(t);
        // Indexed by the day itself, 1 to 31; slot 0 stays empty.
        std::array<std::vector<const TKalRec*>, 32> byDay;
        for (const TKalRec& r : found) {
            if (r.Day >= 1 && r.Day <= 31) {
                byDay[r.Day].push_back(&r);
            }
        }
        // A click's selection of (D, M, Y): the stored day is D, the stored month M
        // or every month, the stored year Y or every year.
        for (const TBandDay& d : band.days) {
            if (!d.hasAppointment || d.year != year) {
                continue;
            }
            for (const TKalRec* r : byDay[static_cast<std::size_t>(d.day)]) {
                if ((r->Month != 0 && r->Month != d.month) || (r->Year != 0 && r->Year != d.year)) {
                    continue;
                }
                // A record for day 15 of every month gives two copies under a band over 15 March
                // and 15 April, with ShowMonth 3 and 4.
                TKalRec copy = *r;
                if (copy.Month == 0) {
                    copy.ShowMonth = static_cast<std::uint16_t>(d.month);
                }
                out.Add(copy);
            }
        }
    }
}

} // namespace mirvalo
