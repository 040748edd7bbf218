#pragma once
// The reminder at login: an XDG autostart entry that runs the program with
// "/reminder" when the user logs in to the desktop.
#include <QString>
#include <string>

namespace mirvalo {

// $XDG_CONFIG_HOME/autostart/ (default ~/.config/autostart/) + "mirvalo-reminder.desktop".
std::string ReminderAutostartFileName();

// The entry's Exec value for the program file: quoted as desktop entries want it,
// so paths with blanks, quotes, "$" or "%" start the right file.
QString AutostartExec(const QString& program);

// The whole entry.
std::string ReminderAutostartEntry(const QString& program);

// True when the entry exists and is not switched off in it (Hidden=true, or the
// GNOME switch set to false, as desktops and users leave it).
bool ReminderAtLoginEnabled();

// Writes or removes the entry. Returns a German message for the user when that
// failed; then nothing was changed.
QString SetReminderAtLogin(bool enabled, const QString& program);

} // namespace mirvalo
