#pragma once
// The rules of the series generator: which dates a rule gives from a start date,
// the text of a line in the generated list, and the named parameter sets kept in
// the settings file. Nothing here shows anything or touches a file.
#include "store/KalRec.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirvalo {

class TDataBase;

enum class SeriesRule {
    Weekday,  // the n-th or last weekday every MonthStep months
    MonthDay, // day MonthDay every MonthStep months
    MonthEnd, // the last day every MonthStep months
    Days,     // every DayStep days
};

// A series stops at this many dates, whatever the end date says: a day rule up to
// the last representable year would give millions, more than the id counter holds.
inline constexpr int kMaxSeriesDates = 10000;
// A month rule gives up after this many candidate months in a row without a date
// (day 31 every 12 months from April never finds one).
inline constexpr int kMaxMissedMonths = 48;
inline constexpr int kMaxMonthStep = 999;
inline constexpr int kLastSeriesYear = 9999;

struct SeriesParams {
    SeriesRule Rule = SeriesRule::Weekday;
    int FromDay = 1;
    int FromMonth = 1;
    int FromYear = 2000;
    bool UntilMode = true; // until a date, else a number of dates
    int UntilDay = 31;
    int UntilMonth = 12;
    int UntilYear = 2000;
    int Occurrences = 1;
    int NthIndex = 1;     // 1..4, 5 = last
    int WeekdayIndex = 1; // 1 = Sunday ... 7 = Saturday
    int MonthDay = 15;
    int MonthStep = 1;
    int DayStep = 1; // in days (weeks times 7)
};

struct SeriesDate {
    std::uint16_t Day = 0;
    std::uint16_t Month = 0;
    std::uint16_t Year = 0;
    bool operator==(const SeriesDate&) const = default;
};

enum class SeriesEnd {
    Complete, // the end date or the count was reached
    Capped,   // kMaxSeriesDates dates made; the rule would give more
    NoMonth,  // the month rule found no month with the day and gave up
    LastYear, // the rule ran past the year 9999
};

struct SeriesResult {
    std::vector<SeriesDate> Dates;
    SeriesEnd End = SeriesEnd::Complete;
};

// The dates of the rule in order. The numbers must be within their ranges
// (steps and counts at least 1, indexes within their lists); others give no date.
SeriesResult GenerateSeries(const SeriesParams& params);

// A line of the generated list, Windows-1252: "Mi, 25.12.2024 (1. Weihnachtstag)",
// or the date followed by a blank when the day has no name.
std::string SeriesLine(const SeriesDate& date);

// A generated appointment, whether the user changed it in the appointment dialog,
// and whether the times it carries are its own (changed there) rather than the series'.
struct GeneratedTermin {
    TKalRec Rec;
    bool Edited = false;
    bool OwnTimes = false;
};

// Stores list[stored], list[stored + 1], ... in order with the id file held, each
// as the generator hands it over: no memo, the series' times unless the user set
// the record's own (OwnTimes), the owner, no acknowledgement. stored counts the records
// stored, also when AddTermin throws; carryOn is asked before each record (with
// the count so far) and ends the storing when it says no; onStored hears of each.
void StoreSeries(TDataBase& db, const std::vector<GeneratedTermin>& list, const std::string& timeVon,
                 const std::string& timeBis, const std::string& owner, int& stored,
                 const std::function<bool(int)>& carryOn, const std::function<void(const TKalRec&)>& onStored);

// A parameter set is stored as one settings value of this many fields joined by "|".
inline constexpr int kParameterFields = 19;
QString JoinParameterSet(const QStringList& fields);
// The fields of a stored value; false (and nothing) when it has fewer than
// kParameterFields fields. Fields beyond them are ignored.
bool SplitParameterSet(const QString& value, QStringList& fields);

// Whether a name can be a key of the settings file without breaking it: no "=",
// "[" or "]", no control characters, not starting with ";" or "#". An empty name
// passes (it is refused when saving, with its own message).
bool ParameterSetNameAllowed(const QString& name);

// The number a month step text gives: 1..kMaxMonthStep, else 0.
int ParseMonthStep(const QString& text);

} // namespace mirvalo
