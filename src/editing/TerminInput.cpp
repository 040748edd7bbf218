/*
 * Checks the dialog's texts one by one and builds an appointment record from them. BuildTermin
 * works on a copy of the caller's record: each failed check returns the field to go back to, and
 * the copy is assigned only after the last check has passed. The parsing comes first because the
 * later comparisons of start, end and reminder days read the parsed numbers. The caller's context
 * supplies the password, user name, time and former state.
 */
#include "editing/TerminInput.h"

#include "dates/Helper.h"
#include "store/Cipher.h"

namespace mirvalo {

namespace {

// The fraction of a day of an "hh:mm" time.
double TimeFraction(const std::string& time) {
    // Reads fixed positions, so the text must be a full "hh:mm"; callers test Blank first. "06:30"
    // gives 390 / 1440, about 0.27.
    const int h = (time[0] - '0') * 10 + (time[1] - '0');
    const int m = (time[3] - '0') * 10 + (time[4] - '0');
    return (h * 60 + m) / 1440.0;
}

bool Blank(const std::string& time) {
    return time.find_first_not_of(' ') == std::string::npos;
}

} // namespace

bool RemindDaysValid(const std::string& text) {
    std::string t = text;
    TrimBlanks(t);
    if (t.empty()) {
        return true; // reads as 0
    }
    if (t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // At most four digits get here, so stoi can neither throw nor overflow.
    return std::stoi(t) <= kMaxRemindDays;
}

TerminField BuildTermin(const TerminInput& in, const TerminContext& ctx, TKalRec& out) {
    TKalRec rec = out;
    if (!CheckDate(in.DatumVon, rec.Day, rec.Month, rec.Year, DayRequired)) {
        return TerminField::DatumVon;
    }
    rec.ShowMonth = rec.Month;
    rec.ShowYear = rec.Year;
    if (!CheckDate(in.DatumBis, rec.EndDay, rec.EndMonth, rec.EndYear, FullIfDay)) {
        return TerminField::DatumBis;
    }
    std::string time;
    if (!CheckTime(in.ZeitVon, time)) {
        return TerminField::ZeitVon;
    }
    rec.Time = time;
    if (!CheckTime(in.ZeitBis, time)) {
        return TerminField::ZeitBis;
    }
    rec.EndTime = time;
    if (!RemindDaysValid(in.RemindVor)) {
        return TerminField::RemindVor;
    }
    if (!RemindDaysValid(in.RemindNach)) {
        return TerminField::RemindNach;
    }
    rec.RemindBefore = ParseCount(in.RemindVor);
    rec.RemindAfter = ParseCount(in.RemindNach);
    rec.State = in.State;
    // The month test runs last on purpose: a day alone has year 0 and month 0, passes both tests
    // and must end as 'M', not 'J'.
    rec.Period = 'E';
    if (rec.Year == 0) {
        rec.Period = 'J';
    }
    if (rec.Month == 0) {
        rec.Period = 'M';
    }
    rec.Text = in.Text;
    rec.Memo = in.Memo;
    // From here rec.Text may be enciphered, which is why the test for an empty text further down
    // reads in.Text.
    if (in.Encode && !ctx.Password.empty()) {
        rec.Secret = CheckValue(ctx.Password);
        rec.Text = EncipherText(rec.Text.view(), ctx.Password);
        rec.Memo = EncipherText(rec.Memo, ctx.Password);
    } else {
        rec.Secret = "";
    }

    // Start before end, to the minute.
    double a = DateKey(rec.Day, rec.Month, rec.Year);
    if (!Blank(rec.Time.str())) {
        a += TimeFraction(rec.Time.str());
    }
    if (rec.EndDay > 0) {
        const int endKey = DateKey(rec.EndDay, rec.EndMonth, rec.EndYear);
        double b = endKey;
        if (!Blank(rec.EndTime.str())) {
            b += TimeFraction(rec.EndTime.str());
        }
        if (a > b) {
            // A later start day is the end date's fault; on equal days only the times can clash.
            return DateKey(rec.Day, rec.Month, rec.Year) > endKey ? TerminField::DatumBis : TerminField::ZeitBis;
        }
    } else {
        double b = DateKey(rec.Day, rec.Month, rec.Year);
        // Without an end date the end lies on the start day, and a blank end time means the
        // following midnight. Start 14:00 with end 13:00 compares 0.58 to 0.54 and is rejected.
        b += Blank(rec.EndTime.str()) ? 1.0 : TimeFraction(rec.EndTime.str());
        if (a > b) {
            return TerminField::ZeitBis;
        }
    }
    const int reminder = rec.RemindBefore + rec.RemindAfter;
    // The reminder days together must stay below the shortest year (365) or month (28).
    if ((rec.Period == 'J' && reminder > 364) || (rec.Period == 'M' && reminder > 27)) {
        return TerminField::RemindNach;
    }
    if (rec.Period != 'E' && rec.EndDay > 0) {
        return TerminField::DatumBis;
    }
    if (Blank(in.Text)) { // blanks alone read back as an empty text
        return TerminField::Text;
    }
    // Only a change of state to something other than 'A' stamps the date; saving an already
    // acknowledged record keeps its old one.
    if (rec.State != ctx.OrigState && rec.State != 'A') {
        rec.AckDate = ctx.Now;
        rec.Modifier = ctx.UserName;
    }
    if (ctx.Existing) {
        rec.Modifier = ctx.UserName;
    }
    out = rec;
    return TerminField::None;
}

} // namespace mirvalo
