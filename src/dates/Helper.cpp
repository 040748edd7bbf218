/*
 * Turns mask texts into checked date and time parts and back, and converts dates between parts,
 * day numbers and date values. The mask readers cut a slice at a fixed position, strip its blanks
 * and read the digits, with an unreadable slice counting as 0. Day numbers are the hub of the
 * calendar half: DateValueFromParts goes from parts over the day number to the date value, and
 * DateValueToParts goes the same way back. DayNumber and DayNumberToDate both take month lengths
 * from DaysInMonth, which keeps them inverse to each other.
 */
#include "dates/Helper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace mirvalo {

namespace {

// Characters [pos, pos + len) of a mask text; positions past its end read as blanks
// so a short text can never be read beyond its end.
std::string MaskPart(std::string_view text, std::size_t pos, std::size_t len) {
    std::string part(len, ' ');
    for (std::size_t i = 0; i < len && pos + i < text.size(); ++i) {
        part[i] = text[pos + i];
    }
    // Digits may stand at either side of the slot, so " 5" and "5 " both give "5".
    TrimBlanks(part);
    return part;
}

// Plain decimal digits only; empty text, any other character or a value above max is no number.
std::optional<unsigned> ReadUnsigned(std::string_view digits, unsigned max) {
    if (digits.empty()) {
        return std::nullopt;
    }
    unsigned long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Testing after each digit stops a long text before the value can overflow.
        if (value > max) {
            return std::nullopt;
        }
    }
    return static_cast<unsigned>(value);
}

int ReadSigned(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // A sign without digits, or digits beyond the limit, ends as 0 like other unreadable text.
    const auto value = ReadUnsigned(text, 1000000);
    if (!value) {
        return 0;
    }
    return negative ? -static_cast<int>(*value) : static_cast<int>(*value);
}

std::uint16_t ReadDatePart(std::string_view text, std::size_t pos, std::size_t len) {
    return static_cast<std::uint16_t>(ReadUnsigned(MaskPart(text, pos, len), 0xFFFF).value_or(0));
}

} // namespace

void TrimBlanks(std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const auto last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
}

bool CheckDate(std::string_view text, std::uint16_t& Day, std::uint16_t& Month, std::uint16_t& Year,
               CheckDateMode mode) {
    // A blank part, one with letters and a typed 00 all give 0, so from here on they mean the
    // same: not given.
    Day = ReadDatePart(text, 0, 2);
    Month = ReadDatePart(text, 3, 2);
    Year = ReadDatePart(text, 6, 4);

    if (Day > 31) {
        return false;
    }
    if (mode == DayRequired && Day == 0) {
        return false;
    }
    // In this mode "24.12.    " fails for its missing year, while an entirely blank date passes.
    if (mode == FullIfDay && Day > 0 && (Month == 0 || Year == 0)) {
        return false;
    }
    // This check and the next allow parts to be missing only from the right: a month needs a day
    // and a year needs a month.
    if (Day == 0 && Month > 0) {
        return false;
    }
    if (Month == 0 && Year > 0) {
        return false;
    }
    // A half-typed year such as 202 fails here; 1 to 99 go on to be widened, and years from 1900
    // stand as typed.
    if (Year >= 100 && Year <= 1899) {
        return false;
    }
    // Must come before DaysInMonth, which would treat month 13 as February.
    if (Month > 12) {
        return false;
    }

    // The generator rewrites a rejected field from the parts, so the year is widened
    // only once the shape of the date has been accepted.
    if (Year >= 51 && Year <= 99) {
        Year = static_cast<std::uint16_t>(Year + 1900);
    } else if (Year >= 1 && Year <= 50) {
        Year = static_cast<std::uint16_t>(Year + 2000);
    }

    // Needs the widened year: 29.02.24 is tested as 2024 and passes, 29.02.23 as 2023 and fails.
    if (Month > 0 && Year > 0) {
        return Day <= DaysInMonth(Month, Year);
    }
    if (Month > 0) {
        // A yearly date must exist in some year, so February allows the 29th.
        if (Month == 2) {
            return Day <= 29;
        }
        if (Month == 4 || Month == 6 || Month == 9 || Month == 11) {
            return Day <= 30;
        }
    }
    return true;
}

std::string FormatDate(std::uint16_t Day, std::uint16_t Month, std::uint16_t Year) {
    char day[8] = "";
    char month[8] = "";
    char year[8] = "";
    if (Day != 0) {
        std::snprintf(day, sizeof day, "%.2d", static_cast<int>(Day));
    }
    if (Month != 0) {
        std::snprintf(month, sizeof month, "%.2d", static_cast<int>(Month));
    }
    if (Year != 0) {
        std::snprintf(year, sizeof year, "%.4d", static_cast<int>(Year));
    }
    char out[32];
    // The field widths turn empty parts into blanks and keep the dots in place: day 24, month 12
    // and year 0 give "24.12.    ".
    std::snprintf(out, sizeof out, "%2s.%2s.%4s", day, month, year);
    return out;
}

bool CheckTime(std::string_view text, std::string& Time) {
    if (text == "  :  ") {
        Time = "     ";
        return true;
    }
    // A blank or unreadable part counts as 0, so "7 :  " becomes 07:00.
    const int hours = ReadSigned(MaskPart(text, 0, 2));
    const int minutes = ReadSigned(MaskPart(text, 3, 2));
    char out[32];
    std::snprintf(out, sizeof out, "%.2d:%.2d", hours, minutes);
    Time = out;
    // A sign cannot be typed into the mask, but a negative part must not pass as a time.
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59;
}

std::uint16_t ParseCount(std::string_view text) {
    std::string trimmed(text);
    TrimBlanks(trimmed);
    return static_cast<std::uint16_t>(ReadUnsigned(trimmed, 0xFFFF).value_or(0));
}

int DaysInMonth(int month, int year) {
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return IsLeapYear(year) ? 29 : 28;
    }
}

int DayNumber(int day, int month, int year) {
    const int e = year - 1;
    // Counts the days of the full years before this one with their leap days, then adds the months
    // and days of this year. For 1 March 2024 that is 738885 up to New Year plus 31 + 29, giving
    // 738945.
    int n = e * 365 + e / 4 - e / 100 + e / 400 + day - 1;
    for (int k = 1; k < month; ++k) {
        n += DaysInMonth(k, year);
    }
    return n;
}

void DayNumberToDate(int dayNumber, std::uint16_t& Day, std::uint16_t& Month, std::uint16_t& Year) {
    const int c = dayNumber + 1;
    // Dividing by 365 ignores leap days, so the estimate can be too late but not too early, and
    // the loop below only has to step back. Day number 693595 first gives 1901 with i = -364; one
    // step back adds 365 and leaves 1900 with i = 1, which is 1 January.
    int year = c / 365 + 1;
    int i = c - (year - 1) * 365 - (year - 1) / 4 + (year - 1) / 100 - (year - 1) / 400;
    while (i < 1) {
        --year;
        i += IsLeapYear(year) ? 366 : 365;
    }
    int month = 1;
    while (DaysInMonth(month, year) < i) {
        i -= DaysInMonth(month, year);
        ++month;
    }
    Day = static_cast<std::uint16_t>(i);
    Month = static_cast<std::uint16_t>(month);
    Year = static_cast<std::uint16_t>(year);
}

bool IsValidDateValue(double value) {
    // The upper bound is the start of the following day, so 2958465.75, an evening on the last
    // day, still counts.
    return std::isfinite(value) && value >= kMinDateValue && value < kMaxDateValue + 1.0;
}

int DateValueToDayNumber(double value) {
    // std::clamp would hand NaN through, because comparisons with it are false, so it is replaced
    // first.
    if (std::isnan(value)) {
        value = 0.0;
    }
    value = std::clamp(value, kMinDateValue, kMaxDateValue);
    return static_cast<int>(std::trunc(value)) + kDateValueDayNumber;
}

double DateValueFromParts(int day, int month, int year) {
    return DayNumberToDateValue(DayNumber(day, month, year));
}

void DateValueToParts(double value, std::uint16_t& Day, std::uint16_t& Month, std::uint16_t& Year) {
    DayNumberToDate(DateValueToDayNumber(value), Day, Month, Year);
}

} // namespace mirvalo
