/*
 * Converts one row of the import table into an appointment record. The row's texts supply date,
 * time, alarm and wording, while the options supply owner, reminder defaults, state and the choice
 * of memo parts. The period is derived from month and year, so these must be filled in first.
 */
#include "exchange/ICalImport.h"

#include "dates/Helper.h"
#include "platform/Cp1252.h"
#include "platform/RecordText.h"

namespace mirvalo {

namespace {

// Day, month and year of a "dd.mm.yyyy" column text (0 where unreadable).
void DateParts(const QString& text, std::uint16_t& day, std::uint16_t& month, std::uint16_t& year) {
    day = static_cast<std::uint16_t>(LenientNumber(text.mid(0, 2)));
    month = static_cast<std::uint16_t>(LenientNumber(text.mid(3, 2)));
    year = static_cast<std::uint16_t>(LenientNumber(text.mid(6, 4)));
}

} // namespace

int LenientNumber(const QString& text) {
    // The result is cut to the 16 bits of the record fields: "70000" gives 65535, "-3" and "abc"
    // give 0.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= 0 ? std::min(v, 65535) : 0;
}

TKalRec BuildImportRecord(const ICalEvent& row, const ICalImportOptions& options, const QDateTime& now) {
    TKalRec rec;
    rec.Memo.clear();
    rec.Secret = "";
    rec.Owner = options.Owner;
    rec.RemindAfter = static_cast<std::uint16_t>(options.RemindAfter);
    // An alarm of "0" is a given value and stays 0; only an empty one takes the default.
    rec.RemindBefore =
        static_cast<std::uint16_t>(row.Alarm.isEmpty() ? options.DefaultBefore : LenientNumber(row.Alarm));
    DateParts(row.StartDate, rec.Day, rec.Month, rec.Year);
    rec.ShowMonth = rec.Month;
    rec.ShowYear = rec.Year;

    rec.State = 'A';
    rec.AckDate = "";
    rec.Modifier = "";
    bool acknowledge = options.State == ImportState::Acknowledged;
    // A monthly or yearly row has year 0 and thus no single day that could be over, so it stays
    // active.
    if (options.State == ImportState::Automatic && rec.Month != 0 && rec.Year != 0) {
        const QDate start(rec.Year, rec.Month, rec.Day);
        // Strictly more than 30 days since the start of that day: for 1 June, 1 July 00:00 is
        // still active and one second later is not.
        if (start.isValid() && QDateTime(start, QTime(0, 0)).secsTo(now) > 30LL * 86400) {
            acknowledge = true;
        }
    }
    if (acknowledge) {
        rec.State = 'Q';
        rec.AckDate = now.toString(QStringLiteral("dd.MM.yyyy hh:mm")).toStdString();
        rec.Modifier = "ICS-Importer";
    }
    rec.Period = TKalRec::DerivePeriod(rec.Month, rec.Year);

    // Five blanks stand for "no time", the width of "hh:mm".
    rec.Time = row.StartTime.isEmpty() ? std::string("     ") : row.StartTime.toStdString();
    if (row.EndDate.isEmpty()) {
        rec.EndDay = rec.EndMonth = rec.EndYear = 0;
    } else {
        DateParts(row.EndDate, rec.EndDay, rec.EndMonth, rec.EndYear);
    }
    rec.EndTime = row.EndTime.isEmpty() ? std::string("     ") : row.EndTime.toStdString();
    rec.Text = ToCp1252(CleanRecordText(row.Summary, TextLines::Single));

    QString memo;
    QString loc;
    if (options.TakeLocation) {
        loc = row.Location;
        if (!loc.isEmpty()) {
            loc = QStringLiteral("Ort: ") + loc;
        }
        memo = loc;
    }
    if (options.TakeDescription) {
        QString desc = row.Description;
        if (options.TakeLocation && !loc.isEmpty()) {
            // With both options on, the location becomes the first line of the memo and the
            // description follows it.
            desc = loc + QChar(u'\n') + desc;
        }
        memo = desc;
    }
    rec.Memo = MemoToRecord(memo);
    return rec;
}

} // namespace mirvalo
