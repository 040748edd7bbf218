/*
 * Turns the generator window's field texts into a checked SeriesParams and decides which field a
 * refused entry sends the user back to. CheckGeneratorInput runs its checks in a fixed order,
 * times first, and returns at the first failure. The rule is gathered in a local copy, so the
 * caller's params change only when the whole input passes.
 */
#include "editing/GeneratorInput.h"

#include "dates/Helper.h"
#include "editing/TerminInput.h"

namespace mirvalo {

// The parts go through local variables, so day, month and year keep their old values when the text
// is refused.
bool ReadFullDate(const std::string& text, int& day, int& month, int& year) {
    std::uint16_t d = 0;
    std::uint16_t m = 0;
    std::uint16_t y = 0;
    if (!CheckDate(text, d, m, y, DayRequired) || d == 0 || m == 0 || y == 0) {
        return false;
    }
    day = d;
    month = m;
    year = y;
    return true;
}

GeneratorField CheckGeneratorTimes(const std::string& von, const std::string& bis, std::string& timeVon,
                                   std::string& timeBis) {
    std::string a;
    std::string b;
    if (!CheckTime(von, a)) {
        return GeneratorField::ZeitVon;
    }
    if (!CheckTime(bis, b)) {
        return GeneratorField::ZeitBis;
    }
    const std::string blank(5, ' ');
    // A blank start or end skips the order check. Equal times pass: 10:00 to 10:00 is accepted,
    // 10:00 to 09:30 points to the end time.
    if (a != blank && b != blank && a > b) { // "hh:mm" texts order as the times do
        return GeneratorField::ZeitBis;
    }
    timeVon = a;
    timeBis = b;
    return GeneratorField::None;
}

GeneratorField CheckGeneratorInput(const GeneratorInput& in, SeriesParams& out) {
    std::string von;
    std::string bis;
    // Only the verdict counts here: SeriesParams has no times, so the normalised texts are
    // dropped.
    if (const GeneratorField f = CheckGeneratorTimes(in.ZeitVon, in.ZeitBis, von, bis); f != GeneratorField::None) {
        return f;
    }
    SeriesParams params;
    if (!ReadFullDate(in.Ab, params.FromDay, params.FromMonth, params.FromYear)) {
        return GeneratorField::Ab;
    }
    if (in.TextEmpty) {
        return GeneratorField::Text;
    }
    params.UntilMode = in.UntilMode;
    if (in.UntilMode) {
        // ReadFullDate must run first, because it fills the until fields that DateKey then
        // compares. An end equal to the start passes.
        if (!ReadFullDate(in.Bis, params.UntilDay, params.UntilMonth, params.UntilYear) ||
            DateKey(params.FromDay, params.FromMonth, params.FromYear) >
                DateKey(params.UntilDay, params.UntilMonth, params.UntilYear)) {
            return GeneratorField::Bis;
        }
    } else {
        params.Occurrences = ParseCount(in.Mal);
        if (params.Occurrences == 0) {
            return GeneratorField::Mal;
        }
    }
    if (in.Page == 0) {
        // DayRule wins over MonthEndRule, and with neither set the weekday rule applies. Only the
        // fields of the chosen rule are checked below.
        params.Rule =
            in.DayRule ? SeriesRule::MonthDay : (in.MonthEndRule ? SeriesRule::MonthEnd : SeriesRule::Weekday);
        params.MonthStep = ParseMonthStep(in.MonthStep);
        if (params.MonthStep == 0) {
            return GeneratorField::AlleMonate;
        }
        if (params.Rule == SeriesRule::Weekday) {
            if (in.XterIndex < 1 || in.XterIndex > 5) {
                return GeneratorField::Xter;
            }
            if (in.TagIndex < 1 || in.TagIndex > 7) {
                return GeneratorField::Tag;
            }
            params.NthIndex = in.XterIndex;
            params.WeekdayIndex = in.TagIndex;
        } else if (params.Rule == SeriesRule::MonthDay) {
            params.MonthDay = ParseCount(in.MonthDay);
            if (params.MonthDay < 1 || params.MonthDay > 31) {
                return GeneratorField::MonthDay;
            }
        }
    } else {
        params.Rule = SeriesRule::Days;
        const int n = ParseCount(in.DaysChosen ? in.AlleTage : in.AlleWochen);
        if (n == 0) {
            return in.DaysChosen ? GeneratorField::AlleTage : GeneratorField::AlleWochen;
        }
        // Weeks are turned into days, so both choices share one rule: 2 weeks give a DayStep of
        // 14.
        params.DayStep = in.DaysChosen ? n : 7 * n;
    }
    if (!RemindDaysValid(in.Vorher)) {
        return GeneratorField::Vorher;
    }
    if (!RemindDaysValid(in.Nachher)) {
        return GeneratorField::Nachher;
    }
    out = params;
    return GeneratorField::None;
}

} // namespace mirvalo
