/*
 * Turns appointment rows into iCalendar text, writes that text to a file, and supplies the folder
 * and message the export shows. BuildICalendar goes over the rows twice: first it rereads them and
 * gathers memo ids, so that memos and contacts are each fetched in one go, then it writes an event
 * for each row with a real date. Stored text is converted to UTF-8, then escaped, then folded by
 * Lines; the order matters, because escaping lengthens a line and folding counts UTF-8 bytes. The
 * caller has to keep the raised lastUid for the next export.
 */
#include "exchange/ICalWriter.h"

#include "contacts/ContactRules.h"
#include "platform/Cp1252.h"
#include "platform/PartFile.h"
#include "platform/Paths.h"
#include "store/Cipher.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <cstdio>
#include <unordered_map>

// The maker's domain in the UIDs and the program's web page in the URL lines
// (build settings; see CMakeLists.txt).
// The maker's domain in the UIDs and the program's web page in the URL lines.
#ifndef MIRVALO_ICS_UID_DOMAIN
#define MIRVALO_ICS_UID_DOMAIN "mirvalo.example.org"
#endif
#ifndef MIRVALO_ICS_URL
// Must be a string literal, like the domain: both are joined to neighbouring literals at compile
// time.
#define MIRVALO_ICS_URL "https://mirvalo.example.org/"
#endif

namespace mirvalo {

namespace {

// Cuts control characters as well as blanks. The cast matters: where char is signed, Windows-1252
// letters such as 0xE4 would be negative and be cut too.
std::string Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') {
        s.remove_suffix(1);
    }
    return std::string(s);
}

std::string DateValue(const QDate& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
    return buf;
}

// Carries neither "Z" nor a TZID, so readers take it as local wall time: 5 March 2024, 9:05 gives
// 20240305T090500. The remainders keep each part to two digits, so buf is large enough.
std::string DateTimeValue(const QDate& d, int hour, int minute) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "T%02d%02d00", hour % 100, minute % 100);
    return DateValue(d) + buf;
}

// Accepts "00:00" to "23:59". The range is checked after hour and minute are set, so "25:00"
// returns false yet leaves 25 in hour; callers must not use them after false.
bool ParseTime(const ShortString<5>& t, int& hour, int& minute) {
    const std::string_view s = t.view();
    if (s.size() < 5 || s[2] != ':') {
        return false;
    }
    for (int i : {0, 1, 3, 4}) {
        if (s[static_cast<std::size_t>(i)] < '0' || s[static_cast<std::size_t>(i)] > '9') {
            return false;
        }
    }
    hour = (s[0] - '0') * 10 + (s[1] - '0');
    minute = (s[3] - '0') * 10 + (s[4] - '0');
    return hour < 24 && minute < 60;
}

// The first date of the series on or after the export's month (monthly) or year
// (yearly) that has the appointment's day; a one-off keeps its date.
QDate SeriesStart(const TKalRec& rec, const QDate& today) {
    // Month 0 means monthly, whatever the year; a month with Year 0 means yearly. The date may be
    // invalid here, which the caller checks.
    if (rec.Month != 0 && rec.Year != 0) {
        return QDate(rec.Year, rec.Month, rec.Day);
    }
    if (rec.Month == 0) {
        // Counting from the first keeps addMonths from shortening the day. Day 31 in an export
        // made in April gives 31 May. The result can lie before today, within the current month.
        QDate month(today.year(), today.month(), 1);
        for (int i = 0; i < 12; ++i, month = month.addMonths(1)) {
            const QDate d(month.year(), month.month(), rec.Day);
            if (d.isValid()) {
                return d;
            }
        }
        return {};
    }
    // Eight years are enough for 29 February even across a century without a leap day: from 2097
    // the last year tried is 2104.
    for (int year = today.year(); year < today.year() + 8; ++year) {
        const QDate d(year, rec.Month, rec.Day);
        if (d.isValid()) {
            return d;
        }
    }
    return {};
}

class Lines {
public:
    void Add(std::string_view line) { out_ += FoldLine(line); }
    std::string& Out() { return out_; }

private:
    std::string out_;
};

} // namespace

std::string EscapeText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 8);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case ';':
            out += "\\;";
            break;
        case ',':
            out += "\\,";
            break;
        case '\r':
            // A CR LF pair is one line break, so it must give one "\\n", not two.
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') {
                ++i;
            }
            out += "\\n";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            // Control characters have no place in a TEXT value.
            out += (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F ? ' ' : c;
        }
    }
    return out;
}

// The line comes without its line break. 200 ASCII bytes become pieces of 75, 74 and 51, each
// later piece after a blank that the reader drops again.
std::string FoldLine(std::string_view line) {
    std::string out;
    out.reserve(line.size() + line.size() / 70 * 3 + 2);
    std::size_t limit = 75; // octets of the first line; continuations carry a blank
    while (line.size() > limit) {
        std::size_t cut = limit;
        // Steps back while the next piece would open with a continuation byte (10xxxxxx). A
        // two-byte character at 74 and 75 moves the cut to 74, so it goes whole into the next
        // line.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        limit = 74;
    }
    out.append(line);
    out += "\r\n";
    return out;
}

std::string BuildICalendar(const TKalRecList& entries, TDataBase& db, std::string_view password, const QDateTime& now,
                           std::int64_t& lastUid) {
    const std::string stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toStdString();
    const QDate today = now.date();
    Lines w;
    w.Add("BEGIN:VCALENDAR");
    w.Add("PRODID:-//Orbelt Mirvalo V2.0//EN");
    w.Add("VERSION:2.0");
    w.Add("METHOD:PUBLISH");
    // Every row is read again, its memo from one pass over memo.db for all rows,
    // and the contacts from one pass over kontakte.db.
    std::vector<TKalRec> records;
    records.reserve(static_cast<std::size_t>(entries.Count()));
    std::vector<std::int32_t> memoIds;
    bool anyContact = false;
    for (const TKalRec& entry : entries) {
        TKalRec rec = entry;
        rec.Memo.clear();
        // A failed read may have changed rec, so it is copied afresh from the entry. Rows without
        // a record number are used as given, apart from the memo.
        if (rec.RecNo >= 1 && !db.ReadTerminRecord(rec)) {
            rec = entry;
            rec.Memo.clear();
        }
        if (rec.RecNo >= 1 && rec.MemoId > 0) {
            memoIds.push_back(rec.MemoId);
        }
        anyContact = anyContact || rec.KontId >= 1;
        records.push_back(std::move(rec));
    }
    std::unordered_map<std::int32_t, std::string> memos = db.ReadMemos(memoIds);
    std::unordered_map<std::int32_t, TKontakteRec> contacts;
    if (anyContact) {
        contacts = ActiveContactsById(db);
    }
    for (TKalRec& rec : records) {
        // Copied, not moved, since rows may share a memo id. An id that ReadMemos did not return
        // gives an empty memo.
        if (rec.RecNo >= 1 && rec.MemoId > 0) {
            rec.Memo = memos[rec.MemoId];
        }
        bool secret = false;
        if (!rec.Secret.view().empty()) {
            secret = true;
            if (PasswordOpens(rec.Secret.view(), password)) {
                rec.Text = DecipherText(rec.Text.view(), password);
                rec.Memo = DecipherText(rec.Memo, password);
            } else {
                rec.Text = "##### geheim! #####";
                rec.Memo.clear();
            }
        }
        // Checked before the UID is drawn, so a skipped row uses up no number.
        const QDate start = SeriesStart(rec, today);
        if (!start.isValid()) {
            continue; // a stored date that no calendar has
        }
        w.Add("BEGIN:VEVENT");
        w.Add("CREATED:" + stamp);
        w.Add("LAST-MODIFIED:" + stamp);
        w.Add("DTSTAMP:" + stamp);
        w.Add("UID:" + std::to_string(++lastUid) + "@" MIRVALO_ICS_UID_DOMAIN);
        // Deciphered texts go out of the program's protection: other programs
        // should not publish them.
        w.Add(secret ? "CLASS:PRIVATE" : "CLASS:PUBLIC");
        w.Add("TRANSP:TRANSPARENT");
        w.Add("URL:" MIRVALO_ICS_URL);
        w.Add("SUMMARY:" + EscapeText(Cp1252ToUtf8(Trim(rec.Text.view()))));

        int sh = 0;
        int sm = 0;
        int eh = 0;
        int em = 0;
        const bool timed = ParseTime(rec.Time, sh, sm);
        const bool endTimed = ParseTime(rec.EndTime, eh, em);
        QDate endDate;
        if (rec.EndDay != 0) {
            // A missing end month or year is taken from the start, so only the end day is
            // required.
            endDate = QDate(rec.EndYear != 0 ? rec.EndYear : start.year(),
                            rec.EndMonth != 0 ? rec.EndMonth : start.month(), rec.EndDay);
            // Monthly from 30 March to day 2 first gives 2 March, then 2 April. From 31 January to
            // day 30 it gives 30 February, which is invalid and dropped below.
            if (endDate.isValid() && endDate < start && (rec.Month == 0 || rec.Year == 0)) {
                // A periodic span across the end of a month or year (yearly
                // 28.12. to 06.01.) ends in the next month or year.
                endDate = rec.Month == 0 ? QDate(start.addMonths(1).year(), start.addMonths(1).month(), rec.EndDay)
                                         : QDate(start.year() + 1, endDate.month(), endDate.day());
            }
            if (!endDate.isValid() || endDate < start) {
                endDate = QDate();
            }
        }
        if (!timed && !endTimed) {
            w.Add("DTSTART;VALUE=DATE:" + DateValue(start));
            // DTEND is exclusive: an all-day event on 5 March ends on 20240306.
            w.Add("DTEND;VALUE=DATE:" + DateValue((endDate.isValid() ? endDate : start).addDays(1)));
        } else {
            // Only the end has a time, so the event starts at midnight; this also clears what a
            // failed ParseTime left behind.
            if (!timed) {
                sh = sm = 0;
            }
            w.Add("DTSTART:" + DateTimeValue(start, sh, sm));
            const QDate endDay = endDate.isValid() ? endDate : start;
            if (endTimed) {
                // DTEND must be later than DTSTART: an end equal to the start
                // (or before it) is left out, the event then has no length.
                if (endDay > start || eh * 60 + em > sh * 60 + sm) {
                    w.Add("DTEND:" + DateTimeValue(endDay, eh, em));
                }
            } else if (endDate.isValid()) {
                // An end day without a time counts in full: ending on 7 March gives midnight of 8
                // March.
                w.Add("DTEND:" + DateTimeValue(endDate.addDays(1), 0, 0));
            }
        }
        // Month is tested first because a monthly row may have Year 0 as well. The rule has no
        // end, and its day comes from DTSTART.
        if (rec.Month == 0) {
            w.Add("RRULE:FREQ=MONTHLY");
        } else if (rec.Year == 0) {
            w.Add("RRULE:FREQ=YEARLY");
        }
        if (!rec.Memo.empty()) {
            w.Add("DESCRIPTION:" + EscapeText(Cp1252ToUtf8(rec.Memo)));
        }
        std::string location;
        if (rec.KontId >= 1) {
            // A contact that is not among the active ones leaves the event without a LOCATION.
            const auto found = contacts.find(rec.KontId);
            if (found != contacts.end()) {
                const TKontakteRec& contact = found->second;
                // Postcode and town, then the street; empty parts are left out.
                std::string town = Trim(contact.Plz.view());
                if (const std::string ort = Trim(contact.Ort.view()); !ort.empty()) {
                    town += (town.empty() ? "" : " ") + ort;
                }
                location = town;
                if (const std::string street = Trim(contact.Strasse.view()); !street.empty()) {
                    location += (location.empty() ? "" : ", ") + street;
                }
            }
        }
        if (!location.empty()) {
            w.Add("LOCATION:" + EscapeText(Cp1252ToUtf8(location)));
        }
        w.Add("BEGIN:VALARM");
        w.Add("ACTION:DISPLAY");
        // Whole days before the start: 1 gives -P1D, and 0 gives -P0D, an alarm at the start
        // itself.
        w.Add("TRIGGER;VALUE=DURATION:-P" + std::to_string(rec.RemindBefore) + "D");
        w.Add("DESCRIPTION:Erinnerung");
        w.Add("END:VALARM");
        w.Add("END:VEVENT");
    }
    w.Add("END:VCALENDAR");
    // Out() returns a reference to a member, so without the move the whole text would be copied.
    return std::move(w.Out());
}

std::string ExportStartFolder(const std::string& lastPath) {
    if (!lastPath.empty() && DirectoryExists(lastPath)) {
        return lastPath;
    }
    if (std::string docs = DocumentsFolder(); !docs.empty()) {
        return docs;
    }
    return QDir::homePath().toStdString();
}

void WriteICalendarFile(const std::string& path, const std::string& text) {
    PartFile file(path);
    file.Write(text);
    // Must come last: if Write throws, Commit is not reached.
    file.Commit();
}

QString ExportWrittenText(int count, const QString& path) {
    const QString file = QFileInfo(path).absoluteFilePath();
    // The path is filled in last, so a "%1" in a file name is not taken for a place marker. A
    // count of 0 takes the plural.
    return count == 1 ? QStringLiteral("1 Termin wurde in die Datei geschrieben:\n") + file
                      : QStringLiteral("%1 Termine wurden in die Datei geschrieben:\n%2").arg(count).arg(file);
}

} // namespace mirvalo
