#pragma once
// What a list window shows and decides without a screen: the texts of a row, the
// caption by kind and filters, whether an appointment belongs to the list, and
// the properties text.
#include "store/KalRec.h"

#include <QString>
#include <array>
#include <string>
#include <string_view>

namespace mirvalo {

// What a list stands for.
enum SelectionKind : int {
    kListDay = 0,      // one calendar day, filtered like the calendar
    kListRange = 1,    // a marked range of calendar days
    kListSpans = 2,    // time spans
    kListText = 3,     // a text or text-or-memo search
    kListEncoded = 4,  // enciphered appointments
    kListReminder = 5, // due for reminding
    kListOverdue = 6,  // overdue
};

struct ListParams {
    int Kind = kListDay;
    double ListDate = 0;     // date value of a day list; 0 otherwise
    std::string HolidayText; // Windows-1252
    std::string SearchText;  // Windows-1252
    char StateFilter = '*';
    char PeriodFilter = '*';
    bool FullWeeks = false;
    int FirstDayNumber = 0;
    int LastDayNumber = 0;
};

inline constexpr std::string_view kSecretPlaceholder = "##### geheim! #####";

// The text as shown: deciphered when password opens it, the placeholder when not.
std::string ShownText(const TKalRec& rec, std::string_view password);
// Whether the active password opens the appointment (an appointment without
// Secret is always readable).
bool Readable(const TKalRec& rec, std::string_view password);
// A readable one-off appointment of a single day: the only kind a list window
// lets the user drag to another day.
bool Draggable(const TKalRec& rec, std::string_view password);
// A monthly or yearly appointment, which a list may show in several rows.
inline bool Periodic(const TKalRec& rec) {
    return rec.Month == 0 || rec.Year == 0;
}

// The nine cells of a row (Windows-1252). A row rebuilt after a change
// (updated = true) writes a range without weekday and "?? " for an unknown one.
std::array<std::string, 9> ListRowTexts(const TKalRec& rec, std::string_view password, bool updated);
// The state image of a reminder row: 0..4 by DaysAway in a reminder list, 0 in an
// overdue list, -1 (none) elsewhere.
int ListStateImage(int kind, int daysAway);

// "monatlich, aktiv" and the like; empty for no filter.
std::string FilterText(char stateFilter, char periodFilter);
QString ListCaption(const ListParams& p);
bool MatchesList(const ListParams& p, const TKalRec& rec);

// "Eigentümer: …" with acknowledgement and last change (Windows-1252 values).
QString PropertiesText(const TKalRec& rec);

// Day, month and year of a date value.
void ListDateParts(double listDate, int& day, int& month, int& year);

} // namespace mirvalo
