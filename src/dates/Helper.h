#pragma once
// Calendar arithmetic and the date and time texts of the input masks.
//
// Dates travel as three unsigned numbers (day, month, year) where 0 means "not
// given": all three 0 is no date, a day alone recurs every month, day and month
// recur every year. Times are five-character texts "hh:mm" or five blanks.
// Mask texts are plain ASCII; they are handled as std::string, byte by byte.
//
// Nothing here keeps state, reports to the user or touches a file: a bad input
// gives a false result and the window decides what to do.
//
// Holidays and special days live in dates/Holidays.h.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirvalo {

// How strict CheckDate is; the values are those the windows pass around.
enum CheckDateMode : int {
    AnyParts = 0,    // any of the four date shapes
    FullIfDay = 1,   // an end date: a given day needs month and year
    DayRequired = 2, // a start date: the day must be given
};

// Removes leading and trailing blanks (code 32 only; tabs and other white space stay).
void TrimBlanks(std::string& text);

// Reads a "dd.mm.yyyy" mask text (missing characters count as blanks). The three
// parts are written in every case, also when the result is false; the year is
// widened from two digits only when all the shape checks before it have passed.
bool CheckDate(std::string_view text, std::uint16_t& Day, std::uint16_t& Month, std::uint16_t& Year,
               CheckDateMode mode);

// The ten-character mask text; parts that are 0 are left blank ("  .  .    ").
std::string FormatDate(std::uint16_t Day, std::uint16_t Month, std::uint16_t Year);

// Reads an "hh:mm" mask text into a five-character time. "  :  " is "no time"
// (five blanks) and valid. Time is written in every case.
bool CheckTime(std::string_view text, std::string& Time);

// A count typed into a number field: decimal digits after TrimBlanks. Anything
// else, and a number that does not fit 16 bits, gives 0.
std::uint16_t ParseCount(std::string_view text);

inline bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Months outside 1..12 fall under the February rule.
int DaysInMonth(int month, int year);

// Days since 1 January of year 1 in the proleptic Gregorian calendar (that day is
// 0, 1 January 1900 is 693595). DayNumber mod 7 is the weekday, 0 = Monday.
int DayNumber(int day, int month, int year);

// The inverse of DayNumber for day numbers from 0 on.
void DayNumberToDate(int dayNumber, std::uint16_t& Day, std::uint16_t& Month, std::uint16_t& Year);

// Orders (year, month, day) exactly, zeros included: 403 = 13 * 31.
inline int DateKey(int day, int month, int year) {
    return day + 31 * month + 403 * year;
}

// 0 = Monday ... 6 = Sunday, also for day numbers before year 1.
inline int WeekdayOf(int dayNumber) {
    return ((dayNumber % 7) + 7) % 7;
}

// Indexed by DayNumber mod 7.
inline constexpr std::array<std::string_view, 7> WeekdayAbbrev = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

// The platform's date value counts days since 30 December 1899; its fraction is
// the time of day. These are the only conversions between it and day numbers.
inline constexpr int kDateValueDayNumber = 693593; // DayNumber of 30 December 1899
inline constexpr double kMinDateValue = -693593.0; // 1 January 0001
inline constexpr double kMaxDateValue = 2958465.0; // 31 December 9999

// True for a finite date value within the years 1 to 9999.
bool IsValidDateValue(double value);

inline double DayNumberToDateValue(int dayNumber) {
    return static_cast<double>(dayNumber - kDateValueDayNumber);
}
// The day of a date value, its time dropped. A negative value keeps its whole days
// as they stand (-1.25 is 29 December 1899, 6:00), as the date value defines it.
// Values beyond the years 1 to 9999 are pulled to the nearest end of that range,
// and NaN reads as 0, so no caller can provoke an undefined conversion.
int DateValueToDayNumber(double value);

double DateValueFromParts(int day, int month, int year);
void DateValueToParts(double value, std::uint16_t& Day, std::uint16_t& Month, std::uint16_t& Year);

} // namespace mirvalo
