/*
 * Turns appointment records into what a list window shows and decides which of them belong to a
 * list. Access comes first: the Secret field and the password determine whether the text is shown,
 * deciphered or replaced, and the same test limits dragging. Texts are put together as
 * Windows-1252 strings, which the caption and properties functions convert to QString themselves,
 * while row cells are left to the caller. A month or year of zero marks a recurring appointment,
 * and an EndDay of zero one without a span. The functions keep no state between calls.
 */
#include "views/ListRows.h"

#include "dates/Helper.h"
#include "platform/Cp1252.h"
#include "platform/DateFormat.h"
#include "store/Cipher.h"

#include <cstdio>

namespace mirvalo {

namespace {

// TrimBlanks changes its argument in place, so a copy is trimmed.
std::string Trimmed(const std::string& s) {
    std::string t = s;
    TrimBlanks(t);
    return t;
}

std::string Weekday(const TKalRec& rec, const char* unknown) {
    // Works with the shown date, since a recurring appointment has a stored month or year of 0 and
    // no weekday of its own. The month is checked before a day number is computed from it.
    if (rec.ShowYear > 0 && rec.ShowMonth >= 1 && rec.ShowMonth <= 12) {
        return std::string(
            WeekdayAbbrev[static_cast<std::size_t>(WeekdayOf(DayNumber(rec.Day, rec.ShowMonth, rec.ShowYear)))]);
    }
    return unknown;
}

template <typename... Args> std::string Format(const char* pattern, Args... args) {
    // Longer results are cut at 127 characters by snprintf, so patterns with text arguments must
    // stay short.
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
}

} // namespace

bool Readable(const TKalRec& rec, std::string_view password) {
    return rec.Secret.view().empty() || PasswordOpens(rec.Secret.view(), password);
}

bool Draggable(const TKalRec& rec, std::string_view password) {
    // Readability is tested last, so the password check is skipped for recurring and multi-day
    // appointments.
    return !Periodic(rec) && rec.EndDay == 0 && Readable(rec, password);
}

std::string ShownText(const TKalRec& rec, std::string_view password) {
    if (rec.Secret.view().empty()) {
        return rec.Text.str();
    }
    // The password is tested before deciphering, so a wrong one yields the placeholder and not
    // garbled text.
    if (PasswordOpens(rec.Secret.view(), password)) {
        return DecipherText(rec.Text.view(), password);
    }
    return std::string(kSecretPlaceholder);
}

std::array<std::string, 9> ListRowTexts(const TKalRec& rec, std::string_view password, bool updated) {
    std::array<std::string, 9> cells;
    const std::string wd = Weekday(rec, updated ? "?? " : "??");
    // 5 to 7 March 2024 reads "05.03.2024 - 07.03.2024" in an updated row; a row not updated has
    // the weekday and a comma in front.
    if (rec.EndDay > 0) {
        cells[0] = updated ? Format("%.2d.%.2d.%.4d - %.2d.%.2d.%4d", rec.Day, rec.ShowMonth, rec.ShowYear, rec.EndDay,
                                    rec.EndMonth, rec.EndYear)
                           : Format("%s, %.2d.%.2d.%.4d - %.2d.%.2d.%4d", wd.c_str(), rec.Day, rec.ShowMonth,
                                    rec.ShowYear, rec.EndDay, rec.EndMonth, rec.EndYear);
    } else {
        cells[0] = Format("%s, %.2d.%.2d.%.4d", wd.c_str(), rec.Day, rec.ShowMonth, rec.ShowYear);
    }
    // An end time of five blanks means there is none, and only the start is shown.
    cells[1] = rec.EndTime.str() != "     " ? rec.Time.str() + " - " + rec.EndTime.str() : rec.Time.str();
    cells[2] = ShownText(rec, password);
    cells[3] = std::string(1, rec.State);
    cells[4] = std::string(1, rec.Period);
    cells[5] = rec.MemoId != 0 ? "M" : " ";
    cells[6] = rec.KontId >= 1 ? "K" : " ";
    // An enciphered row gets V when its text could be shown and G when the placeholder stands in.
    // This reads cell 2, which must be filled before.
    cells[7] = rec.Secret.view().empty() ? " " : (cells[2] == kSecretPlaceholder ? "G" : "V");
    cells[8] = Trimmed(rec.Owner.str());
    return cells;
}

int ListStateImage(int kind, int daysAway) {
    if (kind == kListOverdue) {
        return 0;
    }
    if (kind != kListReminder) {
        return -1;
    }
    if (daysAway < -1) {
        return 0;
    }
    if (daysAway > 1) {
        return 4;
    }
    // Only -1, 0 and 1 get here and become images 1, 2 and 3: yesterday, today and tomorrow.
    return daysAway + 2;
}

std::string FilterText(char stateFilter, char periodFilter) {
    std::string period;
    switch (periodFilter) {
    case 'E':
        period = "einmalig";
        break;
    case 'M':
        period = "monatlich";
        break;
    case 'J':
        // The umlaut is one Windows-1252 byte. The hex escape ends before the h, which is no hex
        // digit; a letter from a to f there would be drawn into it.
        period = "j\xE4hrlich";
        break;
    default:
        break;
    }
    std::string state;
    switch (stateFilter) {
    case 'A':
        state = "aktiv";
        break;
    case 'Q':
        state = "quittiert";
        break;
    case 'L':
        state = "zu l\xF6schend";
        break;
    default:
        break;
    }
    // The comma appears only between two parts. With 'M' and 'A' the result is "monatlich, aktiv",
    // with 'M' and '*' just "monatlich".
    if (!period.empty() && !state.empty()) {
        return period + ", " + state;
    }
    return period + state;
}

// Bridges the 16-bit parts of the date helper to the int values the callers calculate with.
void ListDateParts(double listDate, int& day, int& month, int& year) {
    std::uint16_t d = 0, m = 0, y = 0;
    DateValueToParts(listDate, d, m, y);
    day = d;
    month = m;
    year = y;
}

QString ListCaption(const ListParams& p) {
    // Only day and range lists append the filter; the other kinds leave it out of the caption.
    const QString filter = FromCp1252(FilterText(p.StateFilter, p.PeriodFilter));
    QString c = QStringLiteral("Liste: ");
    switch (p.Kind) {
    case kListDay: {
        int d = 0, m = 0, y = 0;
        ListDateParts(p.ListDate, d, m, y);
        c += QStringLiteral("Termine für ") + FormatDateTime(QStringLiteral("dddddd"), QDate(y, m, d));
        if (!filter.isEmpty()) {
            c += QStringLiteral(" (%1)").arg(filter);
        }
        // The holiday has its own parentheses after the filter's, so a day list may show both.
        if (!p.HolidayText.empty()) {
            c += QStringLiteral(" (%1)").arg(FromCp1252(p.HolidayText));
        }
        break;
    }
    case kListRange:
        c += QStringLiteral("gefundene Termine im selektierten Bereich");
        if (!filter.isEmpty()) {
            c += QStringLiteral(" (%1)").arg(filter);
        }
        break;
    case kListSpans:
        c += QStringLiteral("gefundene Zeitspannen");
        break;
    case kListText:
        c += QStringLiteral("gefundene Texte / Memos (gesucht: %1)").arg(FromCp1252(p.SearchText));
        break;
    case kListEncoded:
        c += QStringLiteral("verschlüsselte Termine");
        break;
    case kListReminder:
        c += QStringLiteral("REMINDER-Termine");
        break;
    default:
        c += QStringLiteral("überfällige REMINDER-Termine");
        break;
    }
    return c;
}

bool MatchesList(const ListParams& p, const TKalRec& r) {
    // A letter other than these three, '*' included, does not filter by state.
    const bool stateFiltered = p.StateFilter == 'A' || p.StateFilter == 'Q' || p.StateFilter == 'L';
    // A range list checks state and period only. The appointment's date plays no part in the
    // answer here.
    if (p.Kind == kListRange) {
        const bool periodFiltered = p.PeriodFilter == 'E' || p.PeriodFilter == 'J' || p.PeriodFilter == 'M';
        return !(stateFiltered && p.StateFilter != r.State) && !(periodFiltered && p.PeriodFilter != r.Period);
    }
    if (p.Kind != kListDay) {
        return true;
    }
    if (stateFiltered && p.StateFilter != r.State) {
        return false;
    }
    int D = 0, M = 0, Y = 0;
    ListDateParts(p.ListDate, D, M, Y);
    // Both ends count: a span from 28 February to 3 March covers 1 March as well as its first and
    // last day.
    const auto spanCovers = [&] {
        return DateKey(r.Day, r.Month, r.Year) <= DateKey(D, M, Y) &&
               DateKey(r.EndDay, r.EndMonth, r.EndYear) >= DateKey(D, M, Y);
    };
    switch (p.PeriodFilter) {
    case '*':
        if (r.EndDay == 0) {
            // A stored month or year of 0 fits any. Day 15 with month 0 and year 0 appears in the
            // list of the 15th of each month.
            return r.Day == D && (r.Month == 0 || r.Month == M) && (r.Year == 0 || r.Year == Y);
        }
        return spanCovers();
    case 'E':
        if (r.Period != 'E') {
            return false;
        }
        if (r.EndDay == 0) {
            // A one-off appointment must match in all three parts, without the zeros allowed
            // above.
            return r.Day == D && r.Month == M && r.Year == Y;
        }
        return spanCovers();
    case 'J':
        // The year is left out of the comparison, so a yearly appointment also matches years
        // before the stored one; the monthly case below compares the day alone.
        return r.Period == 'J' && r.Day == D && r.Month == M;
    case 'M':
        return r.Period == 'M' && r.Day == D;
    default:
        return true;
    }
}

QString PropertiesText(const TKalRec& rec) {
    QString t = QStringLiteral("Eigentümer: %1\n")
                    .arg(rec.Owner.view().empty() ? QStringLiteral("unbekannt") : FromCp1252(rec.Owner.view()));
    if (!rec.AckDate.view().empty()) {
        // The acknowledgement date can outlast its state: after a return to 'A' it is still shown,
        // but worded as the last change to Q or L.
        const QString what = rec.State == 'Q'   ? QStringLiteral("quittiert")
                             : rec.State == 'L' ? QStringLiteral("gelöscht")
                                                : QStringLiteral("letzte Statusänderung auf Q oder L");
        t += QStringLiteral("%1 am %2\n").arg(what, FromCp1252(rec.AckDate.view()));
    }
    if (!rec.Modifier.view().empty()) {
        t += QStringLiteral("letzte Änderung durch: %1\n").arg(FromCp1252(Trimmed(rec.Modifier.str())));
    }
    return t;
}

} // namespace mirvalo
