/*
 * Holds the calendar's arithmetic without any drawing: where a day sits in its month block, which
 * day lies under a point, which days carry marks, and how the view steps through months. DayCellOf
 * and HitTest are inverse to each other and share the layout of seven weekday rows with a column
 * per week, so a change to one needs the other. Day marks are stored without a year, so they hold
 * for one displayed year and must be computed again when it changes.
 */
#include "calendar/MonthGrid.h"

#include "dates/Helper.h"
#include "dates/Holidays.h"

#include <algorithm>
#include <cstdio>

namespace mirvalo {

namespace {

const std::array<const char*, 12> kMonthTitles = {
    "1 - Januar", "2 - Februar", "3 - März",      "4 - April",    "5 - Mai",       "6 - Juni",
    "7 - Juli",   "8 - August",  "9 - September", "10 - Oktober", "11 - November", "12 - Dezember",
};

bool ValidDayMonth(int day, int month) {
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

} // namespace

void TDayMarks::Set(int day, int month, DayMark mark) {
    if (ValidDayMonth(day, month)) {
        // Each month takes 32 slots, so 5 March is slot 3 * 32 + 5 = 101 and the highest is 415.
        // Dates outside the ranges are ignored here and read as 0 in Get.
        marks_[static_cast<std::size_t>(month * 32 + day)] |= mark;
    }
}

bool TDayMarks::Has(int day, int month, DayMark mark) const {
    return (Get(day, month) & mark) != 0;
}

std::uint8_t TDayMarks::Get(int day, int month) const {
    return ValidDayMonth(day, month) ? marks_[static_cast<std::size_t>(month * 32 + day)] : 0;
}

std::string MonthTitle(int month) {
    // A month outside 1 to 12 throws std::out_of_range.
    return kMonthTitles.at(static_cast<std::size_t>(month - 1));
}

int FirstWeekNumber(int month, int year) {
    const int jan1 = DayNumber(1, 1, year);
    const int j = WeekdayOf(jan1);
    // Counts whole weeks from the Monday on or before 1 January. For March 2024, j is 0 and 60
    // days have passed, so w is 8 and the result is 9.
    int w = (j + DayNumber(1, month, year) - jan1) / 7;
    // If the year begins on Friday or later, its first days belong to the last week of the old
    // year and do not count. January 2021, starting on a Friday, thus gives 0.
    if (j > 3) {
        --w;
    }
    return w + 1;
}

TDayCell DayCellOf(int day, int month, int year) {
    const int wd1 = WeekdayOf(DayNumber(1, month, year));
    // The empty cells before the first are counted in. If the month starts on a Wednesday (2), day
    // 10 has index 11: column 1, row 4.
    const int index = wd1 + day - 1;
    return {index / 7, index % 7};
}

int WeekColumns(int month, int year) {
    const int cells = WeekdayOf(DayNumber(1, month, year)) + DaysInMonth(month, year);
    // A started week takes a full column: 30 days beginning on a Sunday fill 6 + 30 = 36 cells and
    // need 6 columns, while 28 days from a Monday need 4.
    return cells / 7 + (cells % 7 > 0 ? 1 : 0);
}

TGridRect DayBox(int x0, int column, int row) {
    const int x = x0 + 35 + grid::kColumnPitch * column;
    const int y = grid::kBlockTop + 50 + grid::kRowPitch * row;
    return {x, y, x + 25, y + 20};
}

TGridRect SpanCorner(int x0, int column, int row) {
    const int x = x0 + 35 + grid::kColumnPitch * column;
    const int y = grid::kBlockTop + 50 + grid::kRowPitch * row;
    return {x, y, x + 5, y + (row >= 5 ? 6 : 5)};
}

THitResult HitTest(int x, int y, int firstMonth, int displayYear, const TDayMarks& marks) {
    THitResult r;
    int month = firstMonth;
    // Each block to the left is taken off, so x becomes relative to the month under the point.
    // With March first, x = 300 becomes 55 in April.
    while (x > grid::kBlockWidth) {
        x -= grid::kBlockWidth;
        ++month;
    }
    if (month > 12 || x < 40 || y < 58) {
        return r;
    }
    x -= 40;
    y -= 58;
    // Tests for the corner area inside a cell, which is why the offsets are subtracted first: the
    // point (47, 61) leaves 7 and 3, which are inside. It becomes a hit on the mark only if the
    // day has one.
    bool onSpan = (x % 35 - 5 >= 0 && x % 35 - 5 <= 4) && (y % 25 - 2 >= 0 && y % 25 - 2 <= 4);
    const int column = x / 35;
    const int row = y / 25;
    if (row > 6) {
        return r;
    }
    // Reverses DayCellOf: column 1, row 4 in a month starting on Wednesday gives 7 + 4 + 1 - 2 =
    // 10. Cells before the first or after the last day fall outside the range and are no hit.
    const int day = 7 * column + row + 1 - WeekdayOf(DayNumber(1, month, displayYear));
    if (day < 1 || day > DaysInMonth(month, displayYear)) {
        return r;
    }
    onSpan = onSpan && marks.Has(day, month, MarkSpan);
    r.hit = true;
    r.day = day;
    r.month = month;
    r.year = displayYear;
    r.weekdayRow = row;
    r.onSpanMark = onSpan;
    return r;
}

namespace {

void MarkAppointments(TDayMarks& marks, const TKalRecList& appointments, int displayYear) {
    const int yearEnd = DayNumber(31, 12, displayYear);
    const int yearStart = DayNumber(1, 1, displayYear);
    for (const TKalRec& r : appointments) {
        // A single appointment counts only in its own year, a yearly one in any year, and a
        // monthly one is entered in all twelve months. An unknown period sets no appointment mark
        // but can still mark a span.
        switch (r.Period) {
        case 'E':
            if (r.Year == displayYear) {
                marks.Set(r.Day, r.Month, MarkAppointment);
            }
            break;
        case 'J':
            marks.Set(r.Day, r.Month, MarkAppointment);
            break;
        case 'M':
            for (int m = 1; m <= 12; ++m) {
                marks.Set(r.Day, m, MarkAppointment);
            }
            break;
        default:
            break;
        }
        if (r.EndDay == 0 || r.Day == 0 || r.Month == 0 || r.Month > 12 || r.Year == 0 || r.EndMonth == 0 ||
            r.EndMonth > 12 || r.EndYear == 0) {
            continue; // a span needs a whole start and end date
        }
        // Cut to the displayed year, because the marks know no year: of 28 December 2023 to 3
        // January 2024, only 1 to 3 January are marked in 2024. A span outside the year leaves
        // first above last, and the loop does not run.
        const int first = std::max(DayNumber(r.Day, r.Month, r.Year), yearStart);
        const int last = std::min(DayNumber(r.EndDay, r.EndMonth, r.EndYear), yearEnd);
        for (int n = first; n <= last; ++n) {
            std::uint16_t d = 0, m = 0, y = 0;
            DayNumberToDate(n, d, m, y);
            marks.Set(d, m, MarkSpan);
        }
    }
}

} // namespace

void ComputeDayMarks(TDayMarks& marks, const TFeierRecList& holidays, const TKalRecList& appointments,
                     int displayYear) {
    // Set only adds bits, so marks of the previous year or filter would stay without this.
    marks.Clear();
    for (const TFeierRec& f : holidays) {
        if (f.Kind == 'F' && f.Year == displayYear) {
            marks.Set(f.Day, f.Month, MarkHoliday);
        }
    }
    MarkAppointments(marks, appointments, displayYear);
}

void ComputeDayMarks(TDayMarks& marks, const TKalRecList& appointments, int displayYear) {
    marks.Clear();
    std::array<int, kHolidayCount> days{};
    const int count = PublicHolidayDays(displayYear, days);
    // Only the first count entries were filled in; the rest of the array is still 0.
    for (int i = 0; i < count; ++i) {
        std::uint16_t d = 0, m = 0, y = 0;
        DayNumberToDate(days[static_cast<std::size_t>(i)], d, m, y);
        marks.Set(d, m, MarkHoliday);
    }
    MarkAppointments(marks, appointments, displayYear);
}

// '*' adds no word, so two open filters give an empty string. 'A' with 'M' gives "monatliche,
// aktive", the period first.
std::string FilterWords(char stateFilter, char periodFilter) {
    std::string p;
    switch (periodFilter) {
    case 'E':
        p = "einmalige";
        break;
    case 'M':
        p = "monatliche";
        break;
    case 'J':
        p = "jährliche";
        break;
    default:
        break;
    }
    std::string s;
    switch (stateFilter) {
    case 'A':
        s = "aktive";
        break;
    case 'Q':
        s = "quittierte";
        break;
    case 'L':
        s = "zu löschende";
        break;
    default:
        break;
    }
    std::string w;
    if (p.empty()) {
        w = s;
    } else if (!s.empty()) {
        w = p + ", " + s;
    } else {
        w = p;
    }
    return w;
}

std::string CalendarCaption(char stateFilter, char periodFilter, int firstMonth, int monthCount, int displayYear) {
    std::string w = FilterWords(stateFilter, periodFilter);
    w += " Termine ";
    char r[64];
    // A single month is written as "(03. 2024)", several as a range: March with two months gives
    // "(03. - 04. 2024)".
    if (monthCount == 1) {
        std::snprintf(r, sizeof r, "(%.2d. %d)", firstMonth, displayYear);
    } else {
        std::snprintf(r, sizeof r, "(%.2d. - %.2d. %d)", firstMonth, firstMonth + monthCount - 1, displayYear);
    }
    return "Kalender: " + w + " " + r;
}

std::string CalendarStatus(int displayYear, int count) {
    char s[80];
    std::snprintf(s, sizeof s, " Anzahl der Termine in %d: %d", displayYear, count);
    return s;
}

void TCalendarView::MonthPlus1() {
    ++FirstMonth;
    // The view turns to January of the next year as soon as the last allowed first month is
    // passed, so one year number serves for all shown months. MonthMinus1 mirrors this, going back
    // to that last position.
    if (FirstMonth > MaxFirstMonth()) {
        ++DisplayYear;
        FirstMonth = 1;
    }
}

void TCalendarView::MonthMinus1() {
    --FirstMonth;
    if (FirstMonth <= 0) {
        --DisplayYear;
        FirstMonth = MaxFirstMonth();
    }
}

void TCalendarView::Home(int todayMonth, int todayYear) {
    DisplayYear = todayYear;
    // Late in the year the first month is held back, so the current month may then appear further
    // right in the window.
    FirstMonth = std::min(todayMonth, MaxFirstMonth());
}

// As many months as fit whole: n months need (n - 1) * 245 + 260 pixels. A
// window 540 pixels wide thus shows two months, not a third cut off after its
// weekday names.
int MonthCountForWidth(int clientWidth) {
    // 750 pixels give (750 - 15) / 245 = 3 months, exactly the width ClientWidthFor(3) returns. A
    // window too narrow for one month still gets one.
    return std::clamp((clientWidth - (grid::kExtraWidth - grid::kBlockWidth)) / grid::kBlockWidth, 1, 12);
}

int ClientWidthFor(int monthCount) {
    return (monthCount - 1) * grid::kBlockWidth + grid::kExtraWidth;
}

TKalRec YearTemplate(int displayYear, char stateFilter, char periodFilter) {
    TKalRec t = TKalRec::Template();
    t.Year = static_cast<std::uint16_t>(displayYear);
    t.EndYear = static_cast<std::uint16_t>(displayYear);
    t.State = stateFilter;
    t.Period = periodFilter;
    return t;
}

TKalRec DayTemplate(int day, int month, int year, bool withSpans, char stateFilter, char periodFilter) {
    TKalRec t = TKalRec::Template();
    t.Day = static_cast<std::uint16_t>(day);
    t.Month = static_cast<std::uint16_t>(month);
    t.Year = static_cast<std::uint16_t>(year);
    // The end day switches the search for spans on: it is the day itself if spans are wanted and 0
    // if not.
    t.EndDay = withSpans ? static_cast<std::uint16_t>(day) : 0;
    t.State = stateFilter;
    t.Period = periodFilter;
    return t;
}

} // namespace mirvalo
