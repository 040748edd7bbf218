/*
 * Reads a range text such as "99-03" into two full years and gathers the holidays of such a span.
 * ParseYearRange widens and checks the years, and HolidaysOfYears relies on its caller for that,
 * as it checks nothing itself.
 */
#include "dates/HolidayRange.h"

#include <charconv>

namespace mirvalo {

int WidenYear(int year) {
    if (year >= 0 && year <= 50) {
        return year + 2000;
    }
    if (year >= 51 && year <= 99) {
        return year + 1900;
    }
    return year;
}

namespace {
std::optional<int> WholeNumber(std::string s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) {
        return std::nullopt;
    }
    s = s.substr(b, s.find_last_not_of(' ') - b + 1);
    int v = 0;
    // from_chars reports overflow through ec and stops at the first character that is no digit, so
    // "99x" and "9 9" fail the end test.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return v;
}
} // namespace

std::optional<std::pair<int, int>> ParseYearRange(const std::string& text) {
    const auto dash = text.find('-');
    if (dash == std::string::npos) {
        return std::nullopt;
    }
    const auto a = WholeNumber(text.substr(0, dash));
    const auto b = WholeNumber(text.substr(dash + 1));
    // Splitting at the first dash leaves "-3" as the second part of "99--3", which is turned away
    // here.
    if (!a || !b || *a < 0 || *b < 0) {
        return std::nullopt;
    }
    const int first = WidenYear(*a);
    const int last = WidenYear(*b);
    // The order is tested after widening: "99-03" gives 1999 to 2003 and passes, "03-99" gives
    // 2003 to 1999 and fails.
    if (first > last || first < kFirstHolidayYear || last > kLastHolidayYear) {
        return std::nullopt;
    }
    return std::make_pair(first, last);
}

TFeierRecList HolidaysOfYears(int first, int last) {
    // Each year's list is sorted and the years follow each other, so appending
    // them gives the sorted whole without sorting it again.
    TFeierRecList all;
    for (int y = first; y <= last; ++y) {
        TFeierRecList one;
        one.ComputeHolidays(static_cast<std::uint16_t>(y));
        for (const TFeierRec& f : one) {
            all.Add(f);
        }
    }
    return all;
}

} // namespace mirvalo
