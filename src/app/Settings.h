#pragma once
// The settings of the running program as read at start from the settings file,
// and what the close sequence writes back.
#include "platform/IniFile.h"

#include <string>

namespace mirvalo {

struct TProgramSettings {
    std::string DbPath; // UTF-8 path as read; the start sequence adds the trailing '/'
    int mainwidth = 1000;
    bool mainmaximized = false;
    bool start_kalender = true;
    int month_count_start = 2;
    int remind_vor = 3;
    int remind_nach = 1;
    bool start_reminder = false;
    int month_count = 2;
    std::string user_name; // Windows-1252: it goes into records
    bool besondremind = false;
    int besond_remind_vor = 3;
    int besond_remind_nach = 1;
    bool Encrypt_Default = false;
    std::string Save_Path;     // UTF-8 path
    std::string PrintFileName; // UTF-8 path
    // The due appointments of a new day go to the desktop's notifications
    // ([Defaults] desktop_notification); off: the reminder window opens.
    bool desktop_notification = true;
    // Today is marked steadily in the calendars instead of blinking.
    bool today_steady = false;
};

struct TWindowGeometry {
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
};

// Reads every key the start sequence reads, with the start defaults. Relative
// paths (database, backup folder, print file) are taken below the program folder.
TProgramSettings ReadStartSettings(const TIniFile& ini);

// The backup folder a stored Save_Path names: below the program folder when
// relative, the default DB_SAVE/ when empty.
std::string BackupFolderSetting(const QString& stored);
// The print file a stored PrintFileName names: below the program folder when relative.
std::string PrintFileSetting(const QString& stored);

// The close sequence: the main window's geometry, and db_path and DB_locations/loc1
// only when they are missing.
void WriteCloseSettings(TIniFile& ini, const TWindowGeometry& geometry, const std::string& dbPath);

} // namespace mirvalo
