#pragma once
// Rebuilding the database as a whole (emptying, import, reorganisation,
// re-enciphering) without ever leaving a mixture of old and new files.
//
// The new database is built completely in a staging folder inside the database
// directory and put on the disk. Then a small intent file says "switch", and the
// four files are moved in a fixed order: each old file into the folder "alt",
// the new one into its place. A program that dies before the intent file says
// "switch" leaves the old database whole (the staging folder is thrown away at
// the next open); one that dies after it leaves a complete new database in the
// staging folder, and the next open finishes the moves. Every open looks first.
//
// While a rebuild runs, the database directory itself is locked (flock) and so
// are the old data files: other programs' writes wait, and a program that opens
// the database waits until the switch is done.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mirvalo {

// Lines of the intent file besides its phase, as the command wants them
// (e.g. which stored password goes with which database).
using IntentValues = std::vector<std::pair<std::string, std::string>>;

// The folder of an unfinished rebuild in the database directory dir.
std::string RebuildFolder(const std::string& dir);
// Whether dir holds the traces of a rebuild that is running or was interrupted.
bool RebuildPending(const std::string& dir);

// An exclusive lock on the database directory, taken by rebuilds and by Open.
class DirectoryLock {
public:
    // Waits up to waitMs; throws FileError when the lock cannot be had.
    DirectoryLock(const std::string& dir, int waitMs);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int fd_ = -1;
};

class DbRebuild {
public:
    // The four file names, in the order in which they are moved.
    static const std::vector<std::string>& FileNames();

    // Makes the staging folder in the database directory dir and writes the
    // intent file (phase "build"); throws FileError. command names the rebuild
    // in German for the message of an interrupted one.
    DbRebuild(std::string dir, const std::string& command, const IntentValues& values);
    // A rebuild that was not committed leaves the database as it was.
    ~DbRebuild();
    DbRebuild(const DbRebuild&) = delete;
    DbRebuild& operator=(const DbRebuild&) = delete;

    // The folder (with '/') in which the new database is to be built.
    const std::string& Staging() const { return staging_; }

    // Puts the staged files on the disk and switches the database over to them;
    // throws FileError. When it throws before the switch began, the old
    // database is untouched; a switch that fails half-way is undone.
    // beforeCleanUp runs once the new files are in place, while the intent file
    // still says "switch" (an interrupted one is finished at the next open).
    void Commit(const std::function<void()>& beforeCleanUp = {});
    // Throws the staging folder away.
    void Discard() noexcept;

private:
    std::string dir_;
    std::string folder_;
    std::string staging_;
    std::string command_;
    IntentValues values_;
    bool done_ = false;
};

// What the open found of an interrupted rebuild.
struct RebuildRecovery {
    enum class Kind { None, RolledBack, Finished };
    Kind kind = Kind::None;
    std::string command;
    IntentValues values;
    // The value of the intent line key, empty when it has none.
    std::string Value(const std::string& key) const;
};

// Finishes or rolls back a rebuild that dir's intent file records, with the
// directory locked by the caller; throws FileError when the files cannot be
// moved (then nothing is opened).
RebuildRecovery RecoverRebuild(const std::string& dir);

} // namespace mirvalo
