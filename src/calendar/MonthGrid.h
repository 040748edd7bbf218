#pragma once
// The month grid of a calendar window without a screen: block origins, day
// boxes, week numbers, the hit test, the day marks of a year, caption and status
// texts, navigation and the selection templates the window asks for.
#include "store/KalRec.h"

#include <array>
#include <cstdint>
#include <string>

namespace mirvalo {

class TFeierRecList;

namespace grid {
inline constexpr int kBlockWidth = 245; // one month block
inline constexpr int kBlockLeft = 10;   // x of the first block
inline constexpr int kBlockTop = 10;
inline constexpr int kColumnPitch = 35; // one week column
inline constexpr int kRowPitch = 25;    // one weekday row
inline constexpr int kClientHeight = 280;
inline constexpr int kExtraWidth = 260; // width of a one-month window
inline constexpr int kScrollBarHeight = 16;
} // namespace grid

// A rectangle: left, top, right, bottom; right and bottom excluded.
struct TGridRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const TGridRect&) const = default;
};

enum DayMark : std::uint8_t {
    MarkHoliday = 1,
    MarkAppointment = 2,
    MarkSpan = 4,
};

// The marks of every day of one year, by day 1..31 and month 1..12.
class TDayMarks {
public:
    void Clear() { marks_.fill(0); }
    void Set(int day, int month, DayMark mark);
    bool Has(int day, int month, DayMark mark) const;
    std::uint8_t Get(int day, int month) const;

private:
    std::array<std::uint8_t, 32 * 13> marks_{};
};

// "1 - Januar" ... "12 - Dezember" (UTF-8).
std::string MonthTitle(int month);

// The week number of the first column of month m of year Y; 0 = drawn empty.
int FirstWeekNumber(int month, int year);

// Where month block k (0-based) starts.
inline int BlockX0(int k) {
    return grid::kBlockLeft + grid::kBlockWidth * k;
}

// Position of day d of month m in its block: column (week) and row (0 = Monday).
struct TDayCell {
    int column = 0;
    int row = 0;
};
TDayCell DayCellOf(int day, int month, int year);
// Number of week columns the month needs.
int WeekColumns(int month, int year);

// The day box of column i, row j in the block starting at x0 (weekend boxes are
// drawn with a thicker pen but cover the same pixels).
TGridRect DayBox(int x0, int column, int row);
TGridRect SpanCorner(int x0, int column, int row);
// Where the day number (and the blinking one) is drawn.
inline int DayTextX(int x0, int column) {
    return x0 + 40 + grid::kColumnPitch * column;
}
inline int DayTextY(int row) {
    return grid::kBlockTop + 52 + grid::kRowPitch * row;
}

struct THitResult {
    bool hit = false;
    int day = 0;
    int month = 0;
    int year = 0;
    int weekdayRow = 0;
    bool onSpanMark = false;
};
// Which day a point of the paint box lies on.
THitResult HitTest(int x, int y, int firstMonth, int displayYear, const TDayMarks& marks);

// Day marks of displayYear from the holidays and the year's selection.
void ComputeDayMarks(TDayMarks& marks, const TFeierRecList& holidays, const TKalRecList& appointments, int displayYear);
// The same with the public holidays of displayYear computed here, without a list
// (a calendar's year step allocates nothing).
void ComputeDayMarks(TDayMarks& marks, const TKalRecList& appointments, int displayYear);

// The filter words of a caption: "aktive", "einmalige, quittierte", "" for any (UTF-8).
std::string FilterWords(char stateFilter, char periodFilter);
// Window caption for the filters and the months shown (UTF-8).
std::string CalendarCaption(char stateFilter, char periodFilter, int firstMonth, int monthCount, int displayYear);
std::string CalendarStatus(int displayYear, int count);

// What the calendar shows and how navigation changes it.
struct TCalendarView {
    int DisplayYear = 0;
    int FirstMonth = 1;
    int MonthCount = 1;

    int MaxFirstMonth() const { return 13 - MonthCount; }
    void MonthPlus1();
    void MonthMinus1();
    void YearPlus1() { ++DisplayYear; }
    void YearMinus1() { --DisplayYear; }
    void Home(int todayMonth, int todayYear);
};

// Months that fit a client width, kept within 1..12.
int MonthCountForWidth(int clientWidth);
int ClientWidthFor(int monthCount);

// Selection templates: the year a calendar shows, and a clicked day.
TKalRec YearTemplate(int displayYear, char stateFilter, char periodFilter);
TKalRec DayTemplate(int day, int month, int year, bool withSpans, char stateFilter, char periodFilter);

} // namespace mirvalo
