/*
 * Turns the rows of a list window into one text block and cuts such text into lines. PrintRows
 * copies the entries and mixes in planning rows. BuildPrintText then writes a header, loads memos
 * and contacts in bulk, and renders row by row through a Writer. Record text stays in its
 * single-byte form while it is deciphered, trimmed and wrapped, and becomes UTF-8 only when a line
 * is written. Date headings depend on neighbouring rows, so the rows must arrive sorted by date.
 */
#include "views/PrintLayout.h"

#include <QFileInfo>

#include "contacts/ContactRules.h"
#include "dates/Helper.h"
#include "dates/Holidays.h"
#include "platform/Cp1252.h"
#include "platform/DateFormat.h"
#include "store/Cipher.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace mirvalo {

namespace {

// Record text is Windows-1252, while the literals here are already UTF-8. Only the former may pass
// through this, or umlauts would be converted twice.
std::string Utf8(std::string_view cp1252) {
    return Cp1252ToUtf8(cp1252);
}

std::string Trimmed(std::string s) {
    TrimBlanks(s);
    return s;
}

// The precision pads with zeros: 5, 3, 2024 gives "05.03.2024". No check is made, so impossible
// dates can be shown too.
std::string Numeric(int d, int m, int y) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2d.%.2d.%.4d", d, m, y);
    return buf;
}

// The order of the tests matters: DaysInMonth is asked only once month and year are known to be in
// range.
bool IsCalendarDate(int d, int m, int y) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(m, y);
}

// " (names)" of the holidays and special days of a date; empty when none.
std::string HolidaySuffix(int d, int m, int y) {
    // Stored dates can be incomplete or impossible; those get no suffix and never reach the date
    // conversion.
    if (!IsCalendarDate(d, m, y)) {
        return {};
    }
    const std::string names = HolidayNames(DateValueFromParts(d, m, y));
    return names.empty() ? std::string() : " (" + Utf8(names) + ")";
}

std::string Long(const char* pattern, int d, int m, int y) {
    return FormatDateTime(QString::fromLatin1(pattern), QDate(y, m, d)).toStdString();
}

class Writer {
public:
    void Line(const std::string& s = {}) {
        out_ += s;
        out_ += "\r\n";
    }
    std::string& Out() { return out_; }

private:
    std::string out_;
};

} // namespace

// A blank just behind the limit still counts, hence width + 1: with width 5, "abcde fgh" gives the
// piece "abcde" and leaves "fgh". The blank at the break is dropped. Each call that returns true
// shortens rest, so a loop over it ends.
bool NextWrapped(std::string& rest, std::string& piece, std::size_t width) {
    if (rest.empty()) {
        return false;
    }
    if (rest.size() <= width) {
        piece = rest;
        rest.clear();
        return true;
    }
    for (std::size_t i = std::min(width + 1, rest.size()); i >= 1; --i) {
        if (rest[i - 1] == ' ') {
            piece = rest.substr(0, i - 1);
            rest.erase(0, i);
            return true;
        }
    }
    piece = rest;
    rest.clear();
    return true;
}

std::vector<std::string> WrapLines(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string_view t = text;
    const auto addPieces = [&](std::string line) {
        // NextWrapped reports false for an empty string, so an empty line has to be added here or
        // it would vanish.
        if (line.empty()) {
            lines.emplace_back();
            return;
        }
        std::string piece;
        while (NextWrapped(line, piece, width)) {
            lines.push_back(piece);
        }
    };
    // The whole memo: no cut after some thousand characters.
    for (std::size_t pos = t.find("\r\n"); pos != std::string_view::npos; pos = t.find("\r\n")) {
        addPieces(std::string(t.substr(0, pos)));
        t.remove_prefix(pos + 2);
    }
    // Text that ends in CR LF adds no empty line at its end: "a\r\n\r\nb\r\n" gives "a", "" and
    // "b".
    if (!t.empty()) {
        addPieces(std::string(t));
    }
    return lines;
}

std::string PlanningText() {
    return "Termin:" + std::string(64, '_');
}

TKalRecList PrintRows(const TKalRecList& entries, const ListParams& params, int dispoCount) {
    TKalRecList rows;
    rows.Reserve(entries.Count());
    for (const TKalRec& r : entries) {
        rows.Add(r);
    }
    // Planning rows need a valid day range; otherwise the result is a plain copy in the original
    // order.
    if (dispoCount > 0 && params.FirstDayNumber > 0 && params.FirstDayNumber <= params.LastDayNumber) {
        TKalRec p;
        // Five blanks stand for "no time"; BuildPrintText compares with exactly this string before
        // it writes a time.
        p.Time = "     ";
        p.EndTime = "     ";
        p.Period = 'E';
        p.State = 'A';
        p.Text = PlanningText();
        for (int n = params.FirstDayNumber; n <= params.LastDayNumber; ++n) {
            DayNumberToDate(n, p.Day, p.Month, p.Year);
            // The date headings compare ShowMonth and ShowYear, not Month and Year, so both pairs
            // must be set.
            p.ShowMonth = p.Month;
            p.ShowYear = p.Year;
            for (int k = 0; k < dispoCount; ++k) {
                rows.Add(p);
            }
        }
        // The planning rows were appended behind all entries. Unsorted, they would open a second
        // heading for days that already have one.
        rows.SortByDate();
    }
    return rows;
}

std::string BuildPrintText(const ListParams& params, const TKalRecList& rows, const PrintOptions& options,
                           TDataBase& db, std::string_view password) {
    Writer w;
    switch (params.Kind) {
    case kListDay: {
        int d = 0, m = 0, y = 0;
        ListDateParts(params.ListDate, d, m, y);
        // The literal is split because b is a hex digit and would otherwise be read as part of the
        // escape before it. The other split literals below have the same reason.
        w.Line("Tages\xC3\xBC"
               "bersicht f\xC3\xBCr " +
               Long("dddd, dd.mm.yyyy", d, m, y) + HolidaySuffix(d, m, y) + ":");
        break;
    }
    case kListRange: {
        std::uint16_t d1 = 0, m1 = 0, y1 = 0, d2 = 0, m2 = 0, y2 = 0;
        DayNumberToDate(std::max(params.FirstDayNumber, 0), d1, m1, y1);
        DayNumberToDate(std::max(params.LastDayNumber, 0), d2, m2, y2);
        w.Line(std::string("\xC3\x9C") + "bersicht " + (params.FullWeeks ? "Voll" : "Teil") + "woche(n) von " +
               Long("dddd, dd.mm.", d1, m1, y1) + " bis " + Long("dddd, dd.mm.yyyy", d2, m2, y2) + ":");
        break;
    }
    case kListSpans:
        w.Line("Zeitspannen:");
        break;
    case kListText:
        w.Line("Ergebnis Textsuche (gesucht: \"" + Utf8(params.SearchText) + "\"):");
        break;
    case kListEncoded:
        w.Line("Liste verschl\xC3\xBCsselter Termine:");
        break;
    case kListReminder:
        w.Line("Liste der REMINDER-Termine:");
        break;
    default:
        w.Line("Liste der \xC3\xBC"
               "berf\xC3\xA4lligen REMINDER-Termine:");
        break;
    }
    w.Line();

    // Every memo of the list in one pass over memo.db.
    std::unordered_map<std::int32_t, std::string> memos;
    // The condition for collecting an id is the same as the one for looking it up in the row loop,
    // so each memo wanted there was asked for here.
    if (options.WithRemarks) {
        std::vector<std::int32_t> ids;
        for (const TKalRec& row : rows) {
            if (row.RecNo > 0 && row.MemoId > 0) {
                ids.push_back(row.MemoId);
            }
        }
        memos = db.ReadMemos(ids);
    }
    // And every active contact in one pass over kontakte.db, when any is linked.
    std::unordered_map<std::int32_t, TKontakteRec> contacts;
    if (options.WithRemarks &&
        std::any_of(rows.begin(), rows.end(), [](const TKalRec& row) { return row.KontId > 0; })) {
        contacts = ActiveContactsById(db);
    }
    int lastD = 0, lastM = 0, lastY = 0;
    for (const TKalRec& row : rows) {
        TKalRec r = row; // a record of its own: nothing of the previous one is kept
        // A day list names its date in the header and gets no headings. In the other kinds a
        // heading appears whenever the shown date differs from that of the row before.
        if (params.Kind != kListDay && (r.Day != lastD || r.ShowMonth != lastM || r.ShowYear != lastY)) {
            lastD = r.Day, lastM = r.ShowMonth, lastY = r.ShowYear;
            if (r.ShowMonth != 0 && r.ShowYear != 0 && IsCalendarDate(r.Day, r.ShowMonth, r.ShowYear)) {
                w.Line(Long("dddd, dd.mm.yyyy", r.Day, r.ShowMonth, r.ShowYear) +
                       HolidaySuffix(r.Day, r.ShowMonth, r.ShowYear) + ":");
            } else {
                // A date that is not in the calendar is printed as bare digits: 29.2.2023 becomes
                // "29.02.2023", without weekday, holiday or colon.
                w.Line(Numeric(r.Day, r.ShowMonth, r.ShowYear));
            }
        }
        TKontakteRec contact = EmptyContact();
        bool hasContact = false;
        if (options.WithRemarks) {
            if (r.RecNo > 0 && r.MemoId > 0) {
                r.Memo = memos[r.MemoId];
            }
            if (r.KontId > 0) {
                const auto found = contacts.find(r.KontId);
                hasContact = found != contacts.end();
                if (hasContact) {
                    contact = found->second;
                } else {
                    // This also turns the K flag below into a dash. Without remarks no contacts
                    // are loaded, and the flag follows the stored link alone.
                    r.KontId = 0; // a contact that no longer exists prints nothing
                }
            }
        }
        // Must come after the memo is loaded, since text and memo are deciphered together. If the
        // password does not fit, a placeholder replaces the text and the memo is emptied, so no
        // enciphered characters are printed.
        if (!r.Secret.view().empty()) {
            if (PasswordOpens(r.Secret.view(), password)) {
                r.Text = DecipherText(r.Text.view(), password);
                r.Memo = DecipherText(r.Memo, password);
            } else {
                r.Text = std::string(kSecretPlaceholder);
                r.Memo.clear();
            }
        }
        // Period, memo flag, contact flag, state, text: a period E with a memo, no contact and
        // state A gives "E B - A  " and then the text.
        const std::string flags = std::string(r.MemoId > 0 ? "B" : "-") + (r.KontId >= 1 ? " K" : " -");
        w.Line(std::string(1, r.Period) + " " + flags + " " + std::string(1, r.State) + "  " +
               Utf8(Trimmed(r.Text.str())));

        std::string t;
        std::string suffix;
        if (r.Time.view() != "     ") {
            t = "von " + r.Time.str() + " ";
        }
        if (r.EndDay != 0 || r.EndTime.view() != "     ") {
            t += "bis ";
        }
        // The holiday suffix of the end date is held back so that it follows the end time: "von
        // 09:00 bis 03.10.2024 10:00 " and then the names.
        if (r.EndDay != 0) {
            t += Numeric(r.EndDay, r.EndMonth, r.EndYear) + " ";
            suffix = HolidaySuffix(r.EndDay, r.EndMonth, r.EndYear);
        }
        if (r.EndTime.view() != "     ") {
            t += r.EndTime.str() + " ";
        }
        if (!t.empty()) {
            w.Line("         " + t + suffix);
        }
        if (options.WithRemarks && r.MemoId > 0) {
            bool first = true;
            // Wrapping runs before the conversion to UTF-8, so the width counts characters and no
            // multi-byte character is cut. Later lines are indented by nine blanks, the length of
            // "Bemerk : ".
            for (const std::string& piece : WrapLines(r.Memo)) {
                w.Line((first ? "Bemerk : " : "         ") + Utf8(piece));
                first = false;
            }
        }
        if (options.WithRemarks && hasContact) {
            w.Line("Kontakt: " + Utf8(Trimmed(contact.Name.str())) + ", " + Utf8(Trimmed(contact.Vorname.str())) +
                   ", " + Utf8(Trimmed(contact.Ort.str())) + ", " + Utf8(Trimmed(contact.TelePriv.str())) + ", " +
                   Utf8(Trimmed(contact.MobilPriv.str())));
        }
        w.Line();
    }
    // 89 equals the nine characters of the prefix plus the 80 of a full memo line.
    w.Line(std::string(89, '-'));
    // Out returns a reference to a member, so without the move the whole block would be copied.
    return std::move(w.Out());
}

std::vector<std::string> SplitPrintLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, pos - start));
        start = pos + 2;
    }
    // Only text without a closing CR LF leaves a rest; a block from BuildPrintText ends in one and
    // gives no extra empty line.
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

QString PrintFileWrittenText(const QString& path) {
    return QStringLiteral("Die Liste wurde an die Druckdatei angefügt:\n") + QFileInfo(path).absoluteFilePath();
}

} // namespace mirvalo
