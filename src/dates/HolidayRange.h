#pragma once
// The years the holiday list can show, and its range text ("99-03").
#include "dates/Holidays.h"

#include <optional>
#include <string>
#include <utility>

namespace mirvalo {

// Easter, and so every movable day, is right for these years only.
inline constexpr int kFirstHolidayYear = 1583;
inline constexpr int kLastHolidayYear = 4199;

// Two-digit years: 0..50 are 2000..2050, 51..99 are 1951..1999; others stay.
int WidenYear(int year);

// The years of a range text split at its first "-": nothing for a text without
// "-", parts that are no whole numbers, a reversed range or years outside the
// ones above.
std::optional<std::pair<int, int>> ParseYearRange(const std::string& text);

// Every day of the years first..last, sorted by date, built in one pass.
TFeierRecList HolidaysOfYears(int first, int last);

} // namespace mirvalo
