#pragma once
// Where the program keeps its files, and what the desktop shell tells about the user.
// All paths are UTF-8 and folders end with '/'.
#include <string>

namespace mirvalo {

// The folder of the executable; MIRVALO_HOME overrides it. When the executable's
// folder is not writable (an installed program), the per-user data folder
// ~/.local/share/Mirvalo/ (or $XDG_DATA_HOME/Mirvalo/) is used and created.
std::string ProgramFolder();
// Forgets the cached folder (tests change MIRVALO_HOME).
void ResetProgramFolder();

std::string SettingsFileName();    // ProgramFolder + "Mirvalo.ini"
std::string NotesFileName();       // ProgramFolder + "Notizen.db"
std::string DefaultBackupFolder(); // ProgramFolder + "DB_SAVE/"

// The user's desktop folder without trailing separator; empty when there is none.
std::string DesktopFolder();
// The user's documents folder without trailing separator; empty when there is none.
std::string DocumentsFolder();
// The user's download folder without trailing separator; empty when unknown.
std::string DownloadsFolder();
// Desktop folder + "/Print.txt" ("/Print.txt" when the desktop is unknown).
std::string DefaultPrintFileName();
// The login name ($USER, then $LOGNAME, then the password database).
std::string LoginName();

bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);
bool ForceDirectories(const std::string& path);
// Appends '/' when path does not end in one.
std::string IncludeTrailingSeparator(const std::string& path);
// A path from the settings: a relative one is taken as below the program folder
// (never the folder the program happened to be started from); an absolute or
// empty one stays as it is.
std::string InProgramFolder(const std::string& path);

} // namespace mirvalo
