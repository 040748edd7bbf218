#pragma once
// What the options dialog shows, reads from the settings file and writes back,
// without a screen. Numbers are kept as the texts of their masked fields; paths
// and the user name as the dialog shows them (UTF-8).
#include "app/Settings.h"
#include "platform/IniFile.h"

#include <QString>
#include <string>

namespace mirvalo {

inline constexpr int kUserNameMax = 20;    // the owner column of a record
inline constexpr int kRemindDaysMax = 999; // the reminder columns hold three digits

struct OptionValues {
    // "bei Programmstart"
    QString db_path;
    bool start_kalender = true;
    QString month_count_start = QStringLiteral("3");
    bool start_reminder = false;
    // "neue Termine"
    QString remind_vor = QStringLiteral("3");
    QString remind_nach = QStringLiteral("2");
    // "Reminder"
    bool besondremind = true;
    QString besond_remind_vor = QStringLiteral("5");
    QString besond_remind_nach = QStringLiteral("1");
    bool desktop_notification = true; // [Defaults]; the due appointments of a new day on the desktop
    // "Sicherheit"
    bool Encrypt_Default = false;
    QString Save_Path;
    // "Drucken"
    QString PrintFileName;
    // "Allgemein"
    QString month_count = QStringLiteral("3");
    QString user_name;
    bool today_steady = false; // today marked steadily instead of blinking
};

// The values the dialog opens with: the settings file's keys, and for missing keys
// the dialog's own defaults and the running program's paths and user name. A
// stored number the field cannot show (negative, too long, not a number) shows
// the default.
OptionValues ReadOptionValues(const TIniFile& ini, const TProgramSettings& current, const std::string& dbPath);

// Which field holds a reminder count above kRemindDaysMax: 0 none, else 1..4 in
// the order remind_vor, remind_nach, besond_remind_vor, besond_remind_nach.
int TooManyRemindDays(const OptionValues& v);

// Fills in what "OK" must not take as typed: an emptied month count keeps its old
// value, the user name loses "|" and is cut to 20 characters, and every number is
// written in its plain form.
OptionValues NormalizedOptionValues(const OptionValues& typed, const OptionValues& opened);

// Writes every key of the dialog in the dialog's order, in one replacement of the file.
void WriteOptionValues(TIniFile& ini, const OptionValues& v);

// The values that take effect at once in the running program; start options wait
// for the next start.
void ApplyOptionValues(TProgramSettings& s, const OptionValues& v);

// The whole number a masked field holds; 0 for anything else.
int MaskedNumber(const QString& text);

// A print file is a ".txt" file (any letter case) whose name holds exactly one
// full stop; dots in folder names do not count.
bool PrintFileNameAccepted(const QString& path);

} // namespace mirvalo
