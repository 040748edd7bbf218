/*
 * Turns the rule of a periodic appointment into a list of dates, words a date for display, writes
 * the finished appointments to the database, and converts the window's settings to and from one
 * stored line. GenerateSeries first checks the parameters, then steps through months or days and
 * offers each candidate to a collector, which appends it to the result or ends the series. The
 * collector also records in the result why a series was cut short. Storing is a separate, later
 * step that works on the caller's list of records, not on the dates.
 */
#include "editing/SeriesRules.h"

#include "dates/Helper.h"
#include "dates/Holidays.h"
#include "store/DataBase.h"

#include <cstdio>

namespace mirvalo {

namespace {

// Decides about each candidate date in turn; the first one refused ends the series.
class SeriesCollector {
public:
    // Keeps references only, so params and result must outlive the collector. The end key is read
    // only in until mode.
    explicit SeriesCollector(const SeriesParams& params, SeriesResult& result)
        : params_(params), result_(result), untilKey_(DateKey(params.UntilDay, params.UntilMonth, params.UntilYear)) {}

    // False means stop, not skip: with three occurrences wanted, the fourth call is refused and
    // the series is complete.
    bool Take(int d, int m, int y) {
        if (params_.UntilMode ? DateKey(d, m, y) > untilKey_
                              : static_cast<int>(result_.Dates.size()) >= params_.Occurrences) {
            return false;
        }
        // Tested after the regular end, so a series that needs exactly kMaxSeriesDates dates is
        // not reported as capped.
        if (static_cast<int>(result_.Dates.size()) >= kMaxSeriesDates) {
            result_.End = SeriesEnd::Capped;
            return false;
        }
        result_.Dates.push_back(
            {static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(y)});
        return true;
    }

    // Whether a whole month lies after the end date, so no later month can give a date.
    bool MonthPastEnd(int m, int y) const { return params_.UntilMode && DateKey(1, m, y) > untilKey_; }

    // False once the month index runs past the last year.
    bool InRange(int monthIndex) {
        if (monthIndex / 12 > kLastSeriesYear) {
            RanOut();
            return false;
        }
        return true;
    }

    // The rule leaves the years the program knows: cut short, unless the series was
    // complete anyway.
    void RanOut() {
        // Example for the count mode: 10 dates wanted and 7 found when the years run out gives
        // LastYear; with all 10 found, End stays as it was.
        const bool more = params_.UntilMode ? untilKey_ > DateKey(31, 12, kLastSeriesYear)
                                            : static_cast<int>(result_.Dates.size()) < params_.Occurrences;
        if (more) {
            result_.End = SeriesEnd::LastYear;
        }
    }

private:
    const SeriesParams& params_;
    SeriesResult& result_;
    int untilKey_;
};

// The weekday index of the rule (1 = Sunday) as WeekdayOf counts (0 = Monday).
int TargetWeekday(int weekdayIndex) {
    // Sunday, 1, becomes 6; Monday, 2, becomes 0; Saturday, 7, becomes 5.
    return (weekdayIndex + 5) % 7;
}

// An nth of 5 means the last such weekday, counted back from the month's end, so a month with only
// four still gives a date. Otherwise it counts on from the 1st: if that is a Wednesday (2) and the
// second Monday (0) is wanted, 1 + 5 + 7 gives the 13th. Adding 7 before the remainder keeps it
// from going negative.
int NthWeekday(int nth, int target, int m, int y) {
    if (nth == 5) {
        const int last = DaysInMonth(m, y);
        return last - (WeekdayOf(DayNumber(last, m, y)) - target + 7) % 7;
    }
    return 1 + (target - WeekdayOf(DayNumber(1, m, y)) + 7) % 7 + 7 * (nth - 1);
}

bool ParamsUsable(const SeriesParams& s) {
    if (s.FromYear < 1 || s.FromYear > kLastSeriesYear || s.FromMonth < 1 || s.FromMonth > 12 || s.FromDay < 1 ||
        s.FromDay > DaysInMonth(s.FromMonth, s.FromYear)) {
        return false;
    }
    // An end date before the start passes here; the collector then refuses the first candidate and
    // the series is empty.
    if (s.UntilMode ? s.UntilYear < 1 : s.Occurrences < 1) {
        return false;
    }
    switch (s.Rule) {
    case SeriesRule::Weekday:
        return s.MonthStep >= 1 && s.MonthStep <= kMaxMonthStep && s.NthIndex >= 1 && s.NthIndex <= 5 &&
               s.WeekdayIndex >= 1 && s.WeekdayIndex <= 7;
    case SeriesRule::MonthDay:
        return s.MonthStep >= 1 && s.MonthStep <= kMaxMonthStep && s.MonthDay >= 1 && s.MonthDay <= 31;
    case SeriesRule::MonthEnd:
        return s.MonthStep >= 1 && s.MonthStep <= kMaxMonthStep;
    case SeriesRule::Days:
        return s.DayStep >= 1;
    }
    return false;
}

} // namespace

SeriesResult GenerateSeries(const SeriesParams& params) {
    SeriesResult result;
    if (!ParamsUsable(params)) {
        return result;
    }
    SeriesCollector take(params, result);
    const int fromKey = DateKey(params.FromDay, params.FromMonth, params.FromYear);
    // Months are numbered through, so a step crosses the year without special care: March 2024 is
    // 2024 * 12 + 2 = 24290, which divides back into year 2024 and, from remainder 2, month 3.
    int monthIndex = params.FromYear * 12 + params.FromMonth - 1;
    switch (params.Rule) {
    case SeriesRule::Weekday: {
        const int target = TargetWeekday(params.WeekdayIndex);
        while (take.InRange(monthIndex)) {
            const int y = monthIndex / 12;
            const int m = monthIndex % 12 + 1;
            const int d = NthWeekday(params.NthIndex, target, m, y);
            // Moves on by one month, not by MonthStep. With a start on 20 March, a second Monday
            // on the 11th and a step of 3, the series begins in April and goes on in July.
            if (DateKey(d, m, y) < fromKey) {
                ++monthIndex; // only the first month can lie before the start
                continue;
            }
            if (!take.Take(d, m, y)) {
                break;
            }
            monthIndex += params.MonthStep;
        }
        break;
    }
    case SeriesRule::MonthDay: {
        // The day has already gone by in the start month, so the steps are counted from the month
        // after it.
        if (params.MonthDay < params.FromDay) {
            ++monthIndex;
        }
        int missed = 0;
        while (take.InRange(monthIndex)) {
            const int y = monthIndex / 12;
            const int m = monthIndex % 12 + 1;
            // A month too short for the day is left out, not given its last day: day 31 with a
            // step of 1 from January yields January, March, May.
            if (params.MonthDay > DaysInMonth(m, y)) {
                // Take is not called for a skipped month, so the end date has to be tested here.
                // Otherwise a finished series could go on skipping and be reported as NoMonth.
                if (take.MonthPastEnd(m, y)) {
                    break;
                }
                if (++missed >= kMaxMissedMonths) {
                    result.End = SeriesEnd::NoMonth;
                    break;
                }
                monthIndex += params.MonthStep;
                continue;
            }
            // Only misses in a row count towards the limit, which stops rules such as day 31 every
            // 12 months from April.
            missed = 0;
            if (!take.Take(params.MonthDay, m, y)) {
                break;
            }
            monthIndex += params.MonthStep;
        }
        break;
    }
    // No test against the start is needed, as the last day of the start month cannot lie before
    // it.
    case SeriesRule::MonthEnd:
        while (take.InRange(monthIndex)) {
            const int y = monthIndex / 12;
            const int m = monthIndex % 12 + 1;
            if (!take.Take(DaysInMonth(m, y), m, y)) {
                break;
            }
            monthIndex += params.MonthStep;
        }
        break;
    case SeriesRule::Days: {
        const int last = DayNumber(31, 12, kLastSeriesYear);
        for (int dn = DayNumber(params.FromDay, params.FromMonth, params.FromYear);; dn += params.DayStep) {
            std::uint16_t d = 0;
            std::uint16_t m = 0;
            std::uint16_t y = 0;
            DayNumberToDate(dn, d, m, y);
            if (!take.Take(d, m, y)) {
                break;
            }
            // Checks whether the next step would pass the last day before taking it; subtracting
            // from the limit keeps a very large DayStep from overflowing dn.
            if (dn > last - params.DayStep) {
                take.RanOut();
                break;
            }
        }
        break;
    }
    }
    return result;
}

std::string SeriesLine(const SeriesDate& date) {
    if (date.Day == 0 || date.Month == 0 || date.Year == 0) { // changed into a recurring one in the dialog
        return "  , " + FormatDate(date.Day, date.Month, date.Year) + " ";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d ", date.Day, date.Month, date.Year);
    std::string line(WeekdayAbbrev[static_cast<std::size_t>(WeekdayOf(DayNumber(date.Day, date.Month, date.Year)))]);
    line += ", ";
    line += text;
    const std::string names = HolidayNames(DateValueFromParts(date.Day, date.Month, date.Year));
    if (!names.empty()) {
        line += "(" + names + ")";
    }
    return line;
}

// stored is both input and output: the loop begins at that index and raises it only after a record
// is added. When carryOn stops the run, a later call with the same counter continues at the first
// record not yet stored. Both callbacks may be empty. The bulk object is destroyed before the id
// file hold, on the early return too.
void StoreSeries(TDataBase& db, const std::vector<GeneratedTermin>& list, const std::string& timeVon,
                 const std::string& timeBis, const std::string& owner, int& stored,
                 const std::function<bool(int)>& carryOn, const std::function<void(const TKalRec&)>& onStored) {
    // One allocation after another from the held id file: no other program can take
    // an id between them, and no open and close per record.
    struct IdFileHold {
        TDataBase& db;
        explicit IdFileHold(TDataBase& d) : db(d) { db.HoldIdFile(true); }
        ~IdFileHold() { db.HoldIdFile(false); }
    } hold(db);
    // The series reaches the disk once, when it is stored (or given up).
    TDataBase::Bulk bulk(db);
    const int total = static_cast<int>(list.size());
    for (; stored < total; ++stored) {
        if (carryOn && !carryOn(stored)) {
            return;
        }
        const GeneratedTermin& g = list[static_cast<std::size_t>(stored)];
        // A copy, so the caller's list keeps its memo, times and owner; onStored gets this copy
        // after AddTermin.
        TKalRec rec = g.Rec;
        rec.Memo.clear();
        // Entries with OwnTimes keep the times in their record; the others take the common ones
        // passed in.
        if (!g.OwnTimes) {
            rec.Time = timeVon;
            rec.EndTime = timeBis;
        }
        rec.Owner = owner;
        rec.AckDate = "";
        rec.Modifier = "";
        db.AddTermin(rec);
        if (onStored) {
            onStored(rec);
        }
    }
}

QString JoinParameterSet(const QStringList& fields) {
    return fields.join(QLatin1Char('|'));
}

// Empty parts keep their place, so "a||b" counts as three. Surplus parts are dropped, and on
// failure fields is left untouched.
bool SplitParameterSet(const QString& value, QStringList& fields) {
    const QStringList parts = value.split(QLatin1Char('|'));
    if (parts.size() < kParameterFields) {
        return false;
    }
    fields = parts.mid(0, kParameterFields);
    return true;
}

// Refuses characters that would disturb a name=value line or a [section] heading, and names that
// would read as comment lines. An empty name passes, so callers test for that themselves.
bool ParameterSetNameAllowed(const QString& name) {
    for (const QChar c : name) {
        if (c == u'=' || c == u'[' || c == u']' || c.category() == QChar::Other_Control ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph) {
            return false;
        }
    }
    const QString trimmed = name.trimmed();
    return !(trimmed.startsWith(u';') || trimmed.startsWith(u'#'));
}

// Returns 0 for anything unusable, which is never a valid step. The length limit keeps toInt
// within range, and the digit test refuses signs, so "+3" gives 0.
int ParseMonthStep(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 3) {
        return 0;
    }
    for (const QChar c : t) {
        if (c < u'0' || c > u'9') {
            return 0;
        }
    }
    const int step = t.toInt();
    return step >= 1 && step <= kMaxMonthStep ? step : 0;
}

} // namespace mirvalo
