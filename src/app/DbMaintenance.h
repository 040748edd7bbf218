#pragma once
// The commands that act on the database as a whole: backups with a time stamp,
// and the three that rebuild it (emptying, import, reorganisation).
//
// A rebuild never changes the database before everything it will put in has been
// read and checked. Then the four files are copied aside into the backup folder
// (the "automatic copy", kept afterwards), and the new database is built in a
// staging folder beside the old one and switched to as a whole (store/Rebuild),
// so at every moment the directory holds the whole old or the whole new one.
#include "store/DataBase.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <string>
#include <vector>

namespace mirvalo {

// "_yymmddhhnnss" of the moment given.
std::string BackupSuffix(const QDateTime& now);

// The backup folder with its trailing separator, made when it is missing (one
// level: its parent must exist). False when it neither exists nor can be made.
bool EnsureBackupFolder(const std::string& folder);

// The database's four files in the order they are backed up.
std::array<std::string, 4> DatabaseFiles(const TDataBase& db);

// A file to back up and the name its copies carry before the suffix.
struct BackupItem {
    std::string source;
    std::string name;
};
// The four database files under their own names.
std::vector<BackupItem> DatabaseBackupItems(const TDataBase& db);

// Copies each source to folder + name + suffix (through ".part" files); throws
// FileError and leaves the copies made before.
void BackupFiles(const std::vector<BackupItem>& items, const std::string& folder, const std::string& suffix);

// "Kalender.exp" and "Kontakte.exp" of every record in folder. The counts of
// lines written, or -1 with a German reason in error. Both files are written
// completely before either is put in place: a pair that cannot be written whole
// leaves the folder as it was (an earlier pair stays, byte for byte).
struct ExportCounts {
    int termine = -1;
    int kontakte = -1;
};
ExportCounts ExportDatabase(TDataBase& db, const std::string& folder, std::string& error);

// The copy a rebuild makes before it changes anything.
struct SafetyCopy {
    std::string folder;
    std::string suffix;
    std::array<std::string, 4> sources;
    std::array<bool, 4> existed{};
};

// Copies the four files aside under a suffix of now that no file in the folder
// has yet (two rebuilds within one second keep both copies); throws FileError.
SafetyCopy MakeSafetyCopy(const TDataBase& db, const std::string& folder, const QDateTime& now);
// What a rebuild came to.
enum class RebuildStep {
    Done,        // the database holds the new content
    NotWritten,  // reorganisation: the temporary files could not be written: nothing was changed
    NotRead,     // the input could not be read or checked: nothing was changed
    Mismatch,    // the input read back differs from what was written: nothing was changed
    NoCopy,      // the backup folder or the automatic copy failed: nothing was changed
    Restored,    // the rebuild failed and the database is as it was before
    NotRestored, // the rebuild failed and the database could not be opened again
};

struct RebuildResult {
    RebuildStep step = RebuildStep::Done;
    std::string detail; // German, for the message; empty when Done
    SafetyCopy copy;    // valid from NoCopy on
    int termine = 0;    // appointments in the rebuilt database
    int kontakte = 0;
    int purgedTermine = 0; // reorganisation: records left out
    int purgedKontakte = 0;
};

// Empties the database through the automatic copy.
RebuildResult RebuildEmpty(TDataBase& db, const std::string& backupFolder, const QDateTime& now);

// Rebuilds the database from "Kalender.exp" and "Kontakte.exp" in folder (names
// differing only in case are taken too): new KalId and MemoId, KontId kept.
RebuildResult ImportDatabase(TDataBase& db, const std::string& folder, const std::string& backupFolder,
                             const QDateTime& now);

// Writes the live records to "kalender.tmp" and "kontakte.tmp" in the backup
// folder, reads them back and checks them against the database, and rebuilds the
// database from them. The temporary files are removed after success only; those
// of an earlier failed run are kept under a time-stamped name.
RebuildResult ReorganiseDatabase(TDataBase& db, const std::string& backupFolder, const QDateTime& now);

// What the user is told of a rebuild that an open finished or rolled back, and
// the stored password put right to match the appointments (re-enciphering).
// Throws FileError when the settings cannot be written.
QString SettleRecovery(const RebuildRecovery& recovery);

} // namespace mirvalo
