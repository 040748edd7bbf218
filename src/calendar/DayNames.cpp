/*
 * Counts appointments per day of the displayed year and puts days, ranges and the whole calendar
 * into German phrases for speech. CountDayAppointments fills a TDayCounts, whose number for a day
 * can then be handed to DayCellName. The phrases are built as UTF-8, so holiday names are
 * converted from Windows-1252 first, and SpokenDate supplies the date wording for single days and
 * ranges alike.
 */
#include "calendar/DayNames.h"

#include "dates/Helper.h"
#include "dates/Holidays.h"
#include "platform/Cp1252.h"
#include "platform/DateFormat.h"

#include <algorithm>
#include <string_view>

namespace mirvalo {

namespace {

bool InYear(int day, int month) {
    // Bounds the index into counts_, not the calendar: 31 April passes as well.
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string Appointments(int count) {
    if (count == 0) {
        return "keine Termine";
    }
    return std::to_string(count) + (count == 1 ? " Termin" : " Termine");
}

std::string SpokenFilters(char stateFilter, char periodFilter) {
    const std::string words = FilterWords(stateFilter, periodFilter);
    return words.empty() ? "alle Termine" : words + " Termine";
}

} // namespace

void TDayCounts::Add(int day, int month) {
    if (InYear(day, month)) {
        // Each month takes 32 places, so 3 May is 5 * 32 + 3 = 163 and the highest index, 31
        // December, is 415.
        auto& c = counts_[static_cast<std::size_t>(month * 32 + day)];
        // The count stays at 65535 once it gets there.
        if (c < UINT16_MAX) {
            ++c;
        }
    }
}

int TDayCounts::Get(int day, int month) const {
    return InYear(day, month) ? counts_[static_cast<std::size_t>(month * 32 + day)] : 0;
}

void CountDayAppointments(TDayCounts& counts, const TKalRecList& appointments, int displayYear) {
    counts.Clear();
    for (const TKalRec& r : appointments) {
        switch (r.Period) {
        case 'E':
            // Of the three periods only 'E' depends on the year; 'J' counts on its day and month
            // whatever r.Year holds.
            if (r.Year == displayYear) {
                counts.Add(r.Day, r.Month);
            }
            break;
        case 'J':
            counts.Add(r.Day, r.Month);
            break;
        case 'M':
            // Day 31 is also counted under months that lack it. ShownDays yields only real dates,
            // so those places match no day of the grid.
            for (int m = 1; m <= 12; ++m) {
                counts.Add(r.Day, m);
            }
            break;
        default:
            break;
        }
    }
}

std::string SpokenDate(int day, int month, int year) {
    const int weekday = WeekdayOf(DayNumber(day, month, year)) + 1; // 1 = Monday
    return Utf8(LongDayName(weekday)) + ", " + std::to_string(day) + ". " + Utf8(LongMonthName(month)) + " " +
           std::to_string(year);
}

std::string DayCellName(int day, int month, int year, std::uint8_t marks, int appointments, bool today) {
    std::string name = SpokenDate(day, month, year);
    if (today) {
        name += ", heute";
    }
    // Several days on one date are joined by " + " for the status line; spoken
    // they are a list.
    std::string names = Cp1252ToUtf8(HolidayNames(DateValueFromParts(day, month, year)));
    // The search resumes at the replaced spot, so "A + B + C" becomes "A, B, C" in one pass.
    for (std::size_t at = names.find(" + "); at != std::string::npos; at = names.find(" + ", at)) {
        names.replace(at, 3, ", ");
    }
    if (!names.empty()) {
        name += ", " + names;
    }
    // A day in the year's holiday marks without a name of the date cannot occur,
    // but the mark is what the grid paints red: say so rather than nothing.
    if (names.empty() && (marks & MarkHoliday) != 0) {
        name += ", Feiertag";
    }
    name += ", " + Appointments(appointments);
    // Independent of the count: a day can lie within a span and still be announced with "keine
    // Termine".
    if ((marks & MarkSpan) != 0) {
        name += ", im Zeitraum eines Termins";
    }
    return name;
}

std::string CalendarGridName(char stateFilter, char periodFilter, int firstMonth, int monthCount, int displayYear) {
    // Same limit as in the grid: month 11 with a count of 3 ends at 12. A single month is named
    // without "bis".
    const int last = std::min(12, firstMonth + monthCount - 1);
    std::string months = Utf8(LongMonthName(firstMonth));
    if (last != firstMonth) {
        months += " bis " + Utf8(LongMonthName(last));
    }
    return "Kalender " + months + " " + std::to_string(displayYear) + ", " + SpokenFilters(stateFilter, periodFilter);
}

std::string DayRangeName(int firstDayNumber, int lastDayNumber) {
    const int first = std::min(firstDayNumber, lastDayNumber);
    const int last = std::max(firstDayNumber, lastDayNumber);
    std::uint16_t d1 = 0, m1 = 0, y1 = 0, d2 = 0, m2 = 0, y2 = 0;
    DayNumberToDate(first, d1, m1, y1);
    DayNumberToDate(last, d2, m2, y2);
    // Both ends count, so day numbers 10 to 12 are 3 days and equal ends are "1 Tag".
    const int days = last - first + 1;
    return "Bereich von " + SpokenDate(d1, m1, y1) + " bis " + SpokenDate(d2, m2, y2) + ", " + std::to_string(days) +
           (days == 1 ? " Tag" : " Tage");
}

} // namespace mirvalo
