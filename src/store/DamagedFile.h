#pragma once
// What the user may do about a data file Open refused (see RecordCheck.h): take
// back the newest copy of the whole database from the backup folder, or have
// the file repaired, keeping every whole record. Either keeps the files it
// replaces in the backup folder, and either runs under the directory's lock.
#include <cstdint>
#include <optional>
#include <string>

namespace mirvalo {

// A set of copies of the four files in the backup folder, as a rebuild's
// automatic copy (or "Datenbasis sichern") leaves it: name + suffix, the suffix
// "_yymmddhhnnss", perhaps with "_n" after it.
struct DatabaseCopy {
    std::string folder; // with its trailing separator
    std::string suffix;
    // "dd.mm.yyyy hh:mm:ss" of the suffix, for the user.
    std::string When() const;
};

// The newest copy in folder whose kalender.db is there and whose data files
// are whole (every record in place, none torn); none when there is no such copy.
std::optional<DatabaseCopy> NewestWholeCopy(const std::string& folder);

// Replaces the database in dir by copy, through the same switch as a rebuild
// (a crash leaves the old or the restored database); the files in place are
// kept in copy's folder as name + "_vor_Wiederherstellung" + keptSuffix first.
// Throws FileError; then the database is as it was.
void RestoreCopy(const std::string& dir, const DatabaseCopy& copy, const std::string& keptSuffix);

// Repairs the refused file path (record length recLen) under the directory's
// lock, the file as it was kept as keptAs; the number of records kept. Throws
// FileError.
std::int64_t RepairDamagedFile(const std::string& path, int recLen, const std::string& keptAs);

} // namespace mirvalo
