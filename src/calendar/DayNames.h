#pragma once
// What a screen reader says about a month calendar: the name of each day cell,
// of the grid and of a range of days, and how many appointments each day of the
// shown year has. GUI-free, so the texts are tested without a screen.
#include "calendar/MonthGrid.h"

#include <array>
#include <cstdint>
#include <string>

namespace mirvalo {

// How many selected appointments fall on each day of one year, by day 1..31 and
// month 1..12, counted the way the day marks are set (a monthly appointment on
// every month, a yearly one on its day, a one-off one in its own year).
class TDayCounts {
public:
    void Clear() { counts_.fill(0); }
    void Add(int day, int month);
    int Get(int day, int month) const;

private:
    std::array<std::uint16_t, 32 * 13> counts_{};
};
void CountDayAppointments(TDayCounts& counts, const TKalRecList& appointments, int displayYear);

// "Mittwoch, 6. Januar 2027" (UTF-8).
std::string SpokenDate(int day, int month, int year);

// The spoken name of a day cell: weekday and date, "heute" for today, the
// holidays and special days of the date, the appointments and, for a day inside
// a from-to span, that it lies in one:
// "Mittwoch, 6. Januar 2027, Heilige Drei Könige, 2 Termine" (UTF-8).
std::string DayCellName(int day, int month, int year, std::uint8_t marks, int appointments, bool today);

// The spoken name of the grid: the months shown and the filters in force,
// "Kalender Januar bis Februar 2027, aktive Termine".
std::string CalendarGridName(char stateFilter, char periodFilter, int firstMonth, int monthCount, int displayYear);

// A range of days chosen with the keyboard: "Bereich von Montag, 4. Januar 2027
// bis Sonntag, 10. Januar 2027, 7 Tage".
std::string DayRangeName(int firstDayNumber, int lastDayNumber);

} // namespace mirvalo
