/*
 * Turns appointment records into the texts and colours of the reminder window and does the store
 * work behind them. Nothing is kept between calls; database, password and current time come in as
 * arguments. Record strings are held in code page 1252 and become QStrings on the way to the
 * screen, with enciphered text replaced by the placeholder unless the password opens it. An
 * appointment created by RemindSpecialDays can only be among the rows when SelectReminderEntries
 * runs after it. The state functions treat 'A', 'Q' and 'L' as the steps active, acknowledged and
 * marked for deletion.
 */
#include "views/ReminderRules.h"

#include "dates/Helper.h"
#include "dates/Holidays.h"
#include "platform/Cp1252.h"
#include "platform/DateFormat.h"
#include "store/Cipher.h"
#include "store/Sorts.h"

#include <algorithm>

namespace mirvalo {

namespace {

// Cuts blanks only, so tabs and line breaks stay. The result points into the caller's characters
// and must not outlive them.
std::string_view TrimBlanksView(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// Pads with zeros and never cuts: 7 gives "07", 123 stays "123".
QString Two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString Four(int n) {
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

} // namespace

// The mode is tested first, so overdue rows are white whatever their distance. Among due rows -5
// is full red, -1 pale red, 0 yellow, 1 light green and 4 dark green.
TRgb ReminderRowColour(int daysAway, int mode) {
    if (mode == kReminderOverdue) {
        return {255, 255, 255};
    }
    if (daysAway < -1) {
        return {255, 0, 0};
    }
    switch (daysAway) {
    case -1:
        return {255, 100, 100};
    case 0:
        return {255, 255, 0};
    case 1:
        return {50, 255, 50};
    default:
        return {0, 150, 0};
    }
}

int ReminderStateImage(int daysAway, int mode) {
    if (mode == kReminderOverdue) {
        return 0;
    }
    // Shifts -1, 0 and 1 to the picture numbers 0, 1 and 2; a row further away has no picture.
    return daysAway >= -1 && daysAway <= 1 ? daysAway + 1 : -1;
}

QString ReminderDueText(int daysAway) {
    switch (daysAway) {
    case 0:
        return QStringLiteral("ist heute");
    case -1:
        return QStringLiteral("war gestern");
    case -2:
        return QStringLiteral("war vorgestern");
    case 1:
        return QStringLiteral("ist morgen");
    case 2:
        return QStringLiteral("ist übermorgen");
    default:
        break;
    }
    // The sign is carried by the wording, so the number is negated first: -3 gives "war vor 3
    // Tagen".
    return daysAway < 0 ? QStringLiteral("war vor %1 Tagen").arg(-daysAway)
                        : QStringLiteral("ist in %1 Tagen").arg(daysAway);
}

QString ReminderUrgencyText(int daysAway, int mode) {
    if (daysAway < 0 || mode == kReminderOverdue) {
        if (daysAway == -1) {
            return QStringLiteral("überfällig, seit gestern");
        }
        // In the overdue mode a distance of zero or more still lands here and gets the bare word
        // without a number of days.
        return daysAway < 0 ? QStringLiteral("überfällig, seit %1 Tagen").arg(-daysAway) : QStringLiteral("überfällig");
    }
    switch (daysAway) {
    case 0:
        return QStringLiteral("heute");
    case 1:
        return QStringLiteral("morgen");
    default:
        return QStringLiteral("in %1 Tagen").arg(daysAway);
    }
}

QString ReminderDateColumn(const TKalRec& rec) {
    QString weekday = QStringLiteral("?? ");
    // Without a shown year there is no day to compute a weekday from, so the question marks stay
    // in front.
    if (rec.ShowYear != 0) {
        weekday = QString::fromLatin1(
            WeekdayAbbrev[static_cast<std::size_t>(WeekdayOf(DayNumber(rec.Day, rec.ShowMonth, rec.ShowYear)))]);
    }
    QString text = QStringLiteral("%1, %2.%3.%4").arg(weekday, Two(rec.Day), Two(rec.ShowMonth), Four(rec.ShowYear));
    if (rec.EndDay != 0) {
        // The end year is written with blanks, not zeros, in front: "%4d".
        text += QStringLiteral(" - %1.%2.%3").arg(Two(rec.EndDay), Two(rec.EndMonth)).arg(rec.EndYear, 4);
    }
    return text;
}

QString ReminderTimeColumn(const TKalRec& rec) {
    const QString time = FromCp1252(rec.Time);
    // Five blanks stand for "no end time"; RemindSpecialDays stores the same value.
    if (rec.EndTime == "     ") {
        return time;
    }
    return QStringLiteral("%1 - %2").arg(time, FromCp1252(rec.EndTime));
}

QString ReminderShownText(const TKalRec& rec, const std::string& password) {
    if (rec.Secret.empty()) {
        return FromCp1252(TrimBlanksView(rec.Text));
    }
    if (!PasswordOpens(rec.Secret, password)) {
        return FromCp1252(kSecretPlaceholder);
    }
    // The view refers to the temporary deciphered string, which lives only until the end of this
    // statement, so the conversion has to happen in it. Trimming follows deciphering so that the
    // cipher gets the text as stored.
    return FromCp1252(TrimBlanksView(DecipherText(rec.Text, password)));
}

QStringList ReminderRowTexts(const TKalRec& rec, const std::string& password) {
    return {ReminderDateColumn(rec),
            ReminderTimeColumn(rec),
            ReminderShownText(rec, password),
            QString(QChar::fromLatin1(rec.State)),
            QString(QChar::fromLatin1(rec.Period)),
            rec.MemoId != 0 ? QStringLiteral("M") : QStringLiteral(" "),
            rec.KontId != 0 ? QStringLiteral("K") : QStringLiteral(" "),
            FromCp1252(TrimBlanksView(rec.Owner))};
}

QString ReminderLabelText(const TKalRec& rec, const QString& shownText) {
    const QDate date(rec.ShowYear, rec.ShowMonth, rec.Day);
    // The appointment's own text is inserted last: each chained arg() replaces the lowest place
    // marker left, and a "%3" typed by the user would otherwise be taken for one.
    return QStringLiteral("Termin %1 fällig: %2  [ -%3 ... +%4 ]\n%5")
        .arg(ReminderDueText(rec.DaysAway), FormatDateTime(QStringLiteral("dddd, dd.mm.yyyy"), date))
        .arg(rec.RemindBefore)
        .arg(rec.RemindAfter)
        .arg(shownText);
}

QString ReminderContactLine(const TKontakteRec& c) {
    const QStringList parts = {FromCp1252(TrimBlanksView(c.Name)),       FromCp1252(TrimBlanksView(c.Vorname)),
                               FromCp1252(TrimBlanksView(c.Ort)),        FromCp1252(TrimBlanksView(c.Strasse)),
                               FromCp1252(std::string_view(c.TelePriv)), FromCp1252(std::string_view(c.MobilPriv))};
    // An empty field keeps its separator, so a contact with nothing but a name is followed by five
    // of them.
    return parts.join(QStringLiteral(", "));
}

QString ReminderDetails(TDataBase& db, const TKalRec& rec, bool memoShown, const std::string& password) {
    QString text;
    if (memoShown && rec.MemoId > 0) {
        TKalRec full;
        full.RecNo = rec.RecNo;
        // The memo is read anew by record number. The KalId comparison keeps out the memo of
        // another appointment that now has this number; the contact below is still added.
        if (db.ReadTermin(full) && full.KalId == rec.KalId) {
            std::string memo = full.Memo;
            if (!full.Secret.empty()) {
                memo = PasswordOpens(full.Secret, password) ? DecipherText(memo, password)
                                                            : std::string(kSecretPlaceholder);
            }
            text = FromCp1252(memo);
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        }
    }
    if (rec.KontId > 0) {
        // A fresh record each time: reading an id that no contact has leaves the
        // record as it was, and a contact of an earlier row must not show here.
        TKontakteRec contact;
        contact.KontId = rec.KontId;
        if (db.ReadKontakt(contact) && contact.RecNo > 0) {
            // The blank line only separates: without a memo the contact starts the text.
            if (!text.isEmpty()) {
                text += QStringLiteral("\n\n");
            }
            text += ReminderContactLine(contact);
        }
    }
    return text;
}

int ClampReminderDays(int days) {
    return std::clamp(days, 0, 999);
}

// Handles the days of kind 'B' near today. A first run creates an appointment in state 'A'; once
// the user has set it to 'Q', a later run within the window marks it 'L'. When switched off, it
// returns before touching the store.
SpecialDayOutcome RemindSpecialDays(TDataBase& db, const QDate& today, const SpecialDaySettings& settings) {
    SpecialDayOutcome outcome;
    if (!settings.enabled) {
        return outcome;
    }
    const int before = ClampReminderDays(settings.before);
    const int after = ClampReminderDays(settings.after);
    TFeierRecList days;
    // A window can cross the turn of the year: with three days before, a day on 2 January is
    // already due on 30 December.
    for (int year = today.year() - 1; year <= today.year() + 1; ++year) {
        days.ComputeHolidays(static_cast<std::uint16_t>(year));
    }
    const int todayNumber = DayNumber(today.day(), today.month(), today.year());
    for (const TFeierRec& day : days) {
        if (day.Kind != 'B') {
            continue;
        }
        const int dayNumber = DayNumber(day.Day, day.Month, day.Year);
        // Both ends belong to the window: with 3 before and 1 after, a day on 14 February is
        // handled from the 11th to the 15th.
        if (todayNumber < dayNumber - before || todayNumber > dayNumber + after) {
            continue;
        }
        TKalRec probe;
        probe.State = 'A';
        probe.Period = 'E';
        probe.Day = day.Day;
        probe.Month = day.Month;
        probe.Year = day.Year;
        probe.Text = day.Name;
        TKalRecList found;
        found.AddAll(db.SelectTermine(probe));
        // Whatever the search returns, a user's own appointment included, keeps a second one from
        // being created.
        if (found.Count() == 0) {
            TKalRec rec;
            rec.Day = day.Day;
            rec.Month = day.Month;
            rec.Year = day.Year;
            rec.Text = day.Name;
            rec.Time = "     ";
            rec.EndTime = "     ";
            rec.State = 'A';
            rec.Period = TKalRec::DerivePeriod(rec.Month, rec.Year);
            rec.RemindBefore = static_cast<std::uint16_t>(before);
            rec.RemindAfter = static_cast<std::uint16_t>(after);
            rec.Owner = kSystemUser;
            db.AddTermin(rec);
            outcome.created.push_back(rec);
            continue;
        }
        // Each rec is a copy, so the outcome gets the changed record while found stays as read. A
        // refused change is counted and the loop goes on.
        for (TKalRec rec : found) {
            // Only what the reminder made itself: a user's own "Valentinstag"
            // stays whatever its state.
            if (rec.State != 'Q' || rec.Text.view() != day.Name || rec.MemoId != 0 || rec.Owner != kSystemUser) {
                continue;
            }
            rec.State = 'L';
            rec.Modifier = kSystemUser;
            if (db.SetTerminState(rec)) {
                outcome.retired.push_back(rec);
            } else {
                ++outcome.failed;
            }
        }
    }
    return outcome;
}

void SelectReminderEntries(TDataBase& db, int mode, TKalRecList& entries) {
    TKalRec t = TKalRec::Template();
    t.DaysAway = 1;
    // In this template the field carries the mode, not a number of days: 1 asks for overdue
    // appointments, 0 for due ones.
    t.RemindAfter = mode == kReminderOverdue ? 1 : 0;
    // AddAll appends, so rows of an earlier selection have to go first.
    entries.Clear();
    entries.AddAll(db.SelectTermine(t));
    entries.SortByDate();
}

bool ApplyReminderState(TDataBase& db, TKalRec& rec, char newState, const QDateTime& now, const std::string& userName) {
    TKalRec stored;
    stored.RecNo = rec.RecNo;
    if (!db.ReadTermin(stored) || stored.KalId != rec.KalId) {
        return false;
    }
    // The changes go into a copy that replaces rec only after the store has accepted it.
    TKalRec changed = rec;
    changed.State = newState;
    if (newState != 'A') {
        // "nn" stands for the minutes, as "mm" is the month: five past nine on 15 December 2026 is
        // stored as "15.12.2026 09:05".
        changed.AckDate = ToCp1252(FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), now));
        changed.Modifier = userName;
    } else {
        // The stored stamp stays; SetTerminState writes what the record carries.
        changed.AckDate = stored.AckDate;
        changed.Modifier = stored.Modifier;
    }
    if (!db.SetTerminState(changed)) {
        return false;
    }
    rec = changed;
    return true;
}

} // namespace mirvalo
