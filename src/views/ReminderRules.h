#pragma once
// What the reminder window shows and does, without a screen: the row texts and
// colours, the label, the details under "Mehr", the automatic appointments for
// special days, the selection of the rows and the change of a row's state.
#include "store/DataBase.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <string>
#include <vector>

namespace mirvalo {

// 0 = due appointments, 1 = long overdue ones.
enum ReminderMode : int { kReminderDue = 0, kReminderOverdue = 1 };

struct TRgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

// The background of a row by how many days away its occurrence is.
TRgb ReminderRowColour(int daysAway, int mode);
// The row's state image, or -1 for none.
int ReminderStateImage(int daysAway, int mode);

// "ist heute", "war gestern", "ist in 5 Tagen", ...
QString ReminderDueText(int daysAway);
// The urgency that the row's colour shows, in words for speech: "überfällig,
// seit 3 Tagen", "überfällig, seit gestern", "heute", "morgen", "in 5 Tagen".
// In the overdue mode every row is overdue.
QString ReminderUrgencyText(int daysAway, int mode);

// Column 0: "Mi, 17.12.2026" or "Mi, 17.12.2026 - 19.12.2026".
QString ReminderDateColumn(const TKalRec& rec);
// Column 1: the start time, or "start - end".
QString ReminderTimeColumn(const TKalRec& rec);
// Column 2: the text as the user wrote it: deciphered when the record is
// enciphered and the password opens it, the placeholder when it does not.
QString ReminderShownText(const TKalRec& rec, const std::string& password);
// Columns 0 to 7 of a row.
QStringList ReminderRowTexts(const TKalRec& rec, const std::string& password);

// The label of the selected row: the due line, a line break and the shown text.
QString ReminderLabelText(const TKalRec& rec, const QString& shownText);
inline const QString kNoReminderText = QStringLiteral("Es gibt z.Zt. keine Termine, an die erinnert werden müsste!");
inline const QString kOverdueCaption =
    QStringLiteral("Längst überfällige Termine (schon außerhalb des Erinnerungszeitraumes)");

// Name, first name, town, street, private phone and mobile joined by ", ".
QString ReminderContactLine(const TKontakteRec& contact);

// The text under "Mehr": the memo (deciphered when the record is enciphered and
// the password opens it) when memoShown, then the linked contact. A contact that
// cannot be found adds nothing.
QString ReminderDetails(TDataBase& db, const TKalRec& rec, bool memoShown, const std::string& password);

// The settings of the automatic special-day appointments.
struct SpecialDaySettings {
    bool enabled = false;
    int before = 3; // days before the day
    int after = 1;  // days after it
};

// What the special-day step did. Every record here has been written.
struct SpecialDayOutcome {
    std::vector<TKalRec> created; // new appointments owned by "SYSTEM"
    std::vector<TKalRec> retired; // acknowledged "SYSTEM" appointments marked 'L'
    int failed = 0;               // state changes the store refused
    bool Changed() const { return !created.empty() || !retired.empty(); }
};

inline constexpr std::string_view kSystemUser = "SYSTEM";

// Reminder days outside what a record can hold (0..999) are taken as their bound.
int ClampReminderDays(int days);

// Creates the appointment of every special day whose reminder window covers today
// (last year's, this year's and next year's days), and marks for deletion those
// that the user has acknowledged. Only appointments owned by "SYSTEM", with their
// text unchanged and without memo, are ever retired.
SpecialDayOutcome RemindSpecialDays(TDataBase& db, const QDate& today, const SpecialDaySettings& settings);

// Fills entries with the due (or overdue) appointments, sorted by date.
void SelectReminderEntries(TDataBase& db, int mode, TKalRecList& entries);

// Sets the state of the appointment an entry stands for: 'Q' and 'L' stamp the
// acknowledge date and the user, 'A' leaves both. The record is re-read first and
// must still be the same appointment; nothing is written otherwise. On success
// rec holds the written state; on failure it is unchanged.
bool ApplyReminderState(TDataBase& db, TKalRec& rec, char newState, const QDateTime& now, const std::string& userName);

} // namespace mirvalo
