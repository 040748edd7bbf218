#pragma once
// Decisions of the program's start that need no screen.
#include <QStringList>
#include <string>

namespace mirvalo {

// The switch that runs only the password check and the reminder.
inline constexpr const char* kReminderSwitch = "/reminder";

// True when the arguments after the program name are exactly "/reminder"
// (spelled so, nothing else).
bool IsReminderSwitch(const QStringList& arguments);

// The database folder the start opens: db_path as read, or the program folder
// when it is empty (never the root of the file system).
std::string StartDatabaseFolder(const std::string& dbPath);

// The main window's width from the stored mainwidth: no wider than the screen's
// available width, no narrower than the bar's smallest width (nor than 1 pixel).
int ClampedBarWidth(int stored, int availableWidth, int minimumWidth);

} // namespace mirvalo
