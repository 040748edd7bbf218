/*
 * Replaces the database files as a set by renames on one file system, so that where a file lies
 * tells how far the exchange has come. The constructor records phase "build" and makes the staging
 * folder, the caller fills that folder, and Commit flushes it, records phase "switch" and moves
 * the files. RecoverRebuild reads the recorded phase after an interruption and either repeats the
 * same moves or puts old files back. Both paths rely on order: a phase is recorded once the files
 * it speaks of are ready, and the intent file is removed after the folders it describes.
 */
#include "store/DbSwitch.h"

#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/PartFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvalo {

namespace {

// The trailing slash lets file names be appended directly. It also makes lstat insist on a folder:
// a plain file of this name counts as absent.
constexpr const char* kFolderName = ".mirvalo-umbau/";
constexpr const char* kIntentName = "umbau.txt";
constexpr const char* kIntentHeader = "MIRVALO-UMBAU";

// lstat looks at the name itself, so a dangling link counts as present. A failure of the call, for
// whatever reason, reads as absent.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A folder that is there already counts as success, as "alt/" may be when Commit is called again
// after a failed switch.
void MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        throw FileError::FromErrno(path, "Der Ordner kann nicht angelegt werden");
    }
}

void Move(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        throw FileError::FromErrno(from, "Die Datei kann nicht nach \"" + to + "\" umbenannt werden");
    }
}

// Removes the files of a folder and the folder; what cannot be removed stays.
void RemoveTree(const std::string& folder) {
    // The folder must end with '/', since names are appended to it as they are. They are collected
    // before the first removal, because deleting while readdir runs may make it skip or repeat
    // entries.
    if (DIR* d = ::opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(d);
        for (const std::string& name : names) {
            const std::string path = folder + name;
            // Unlinking a folder gives EISDIR on Linux and EPERM under POSIX; either leads into
            // the recursion. A symbolic link is removed itself and not followed.
            if (::unlink(path.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) {
                RemoveTree(path + "/");
            }
        }
    }
    ::rmdir(folder.c_str());
}

// The file is lines of key=value, so a key must hold no '=' and neither part a line break. "phase"
// and "command" are taken: a value under one of these keys would overwrite the real entry when
// read back.
void WriteIntent(const std::string& folder, const std::string& phase, const std::string& command,
                 const IntentValues& values) {
    std::string text = std::string(kIntentHeader) + "\nphase=" + phase + "\ncommand=" + command + "\n";
    for (const auto& [key, value] : values) {
        text += key + "=" + value + "\n";
    }
    PartFile file(folder + kIntentName, 0600);
    file.Write(text);
    file.Commit();
}

// valid says no more than that the header line was found. The phase may still be empty, and
// RecoverRebuild treats whatever is not "switch" as a rebuild to roll back.
struct Intent {
    bool valid = false;
    std::string phase;
    std::string command;
    IntentValues values;
};

Intent ReadIntent(const std::string& folder) {
    Intent intent;
    std::ifstream in(folder + kIntentName, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != kIntentHeader) {
        return intent;
    }
    intent.valid = true;
    while (std::getline(in, line)) {
        // The first '=' separates, so a value may contain more of them: "a=b=c" gives key "a" and
        // value "b=c".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "phase") {
            intent.phase = value;
        } else if (key == "command") {
            intent.command = value;
        } else {
            intent.values.emplace_back(key, value);
        }
    }
    return intent;
}

// The new file keeps the mode of the file it replaces (a user's chmod 600 stays).
void TakeMode(const std::string& from, const std::string& to) {
    // The mask 07777 drops the file type from st_mode and keeps the permission bits.
    struct stat st {};
    if (::stat(from.c_str(), &st) == 0) {
        ::chmod(to.c_str(), st.st_mode & 07777);
    }
}

// Moves the staged file of name into the database, the old one aside; a file
// moved already is passed over, so a switch can be finished from any point.
void SwitchFile(const std::string& dir, const std::string& folder, const std::string& name) {
    const std::string staged = folder + "neu/" + name;
    const std::string live = dir + name;
    const std::string old = folder + "alt/" + name;
    if (!Exists(staged)) {
        return;
    }
    // An interruption between the two moves leaves the old file in "alt/" and its place empty;
    // then just the second move remains. The check on old keeps a repeated run from overwriting
    // the copy set aside earlier.
    if (Exists(live) && !Exists(old)) {
        // The mode must be read before the move, while the old file still has its live name.
        TakeMode(live, staged);
        Move(live, old);
    }
    Move(staged, live);
}

void CleanUp(const std::string& dir, const std::string& folder) {
    // The intent file goes after both folders. Interrupted before that, recovery still finds the
    // phase and passes over what is done; interrupted after it, a folder without intent is merely
    // tidied away.
    RemoveTree(folder + "alt/");
    RemoveTree(folder + "neu/");
    ::unlink((folder + kIntentName).c_str());
    RemoveTree(folder);
    SyncFolder(dir);
}

} // namespace

std::string RebuildFolder(const std::string& dir) {
    return IncludeTrailingSeparator(dir) + kFolderName;
}

bool RebuildPending(const std::string& dir) {
    return Exists(RebuildFolder(dir));
}

// The first line with the key wins. A key stored with an empty value cannot be told from a missing
// one.
std::string RebuildRecovery::Value(const std::string& key) const {
    for (const auto& [k, v] : values) {
        if (k == key) {
            return v;
        }
    }
    return {};
}

// flock belongs to this opened descriptor, so a second DirectoryLock on the same directory in the
// same program waits for the first just as another program would.
DirectoryLock::DirectoryLock(const std::string& dir, int waitMs) {
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        throw FileError::FromErrno(dir, "Das Datenbank-Verzeichnis kann nicht geöffnet werden");
    }
    const std::int64_t start = Clock::TickCount();
    int pause = 1;
    // flock knows no time limit, hence the polling: pauses of 1, 2, 4, 8, 16, 32 and then 50 ms.
    // The limit is checked after a failed try, so even waitMs 0 makes one attempt.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK || Clock::TickCount() - start > waitMs) {
            ::close(fd_);
            fd_ = -1;
            errno = 0;
            throw FileError(dir, "Die Datenbank wird gerade von einem anderen Programm umgebaut");
        }
        Clock::Sleep(pause);
        pause = std::min(pause * 2, 50);
    }
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) {
        ::close(fd_); // releases the lock
    }
}

// Commit uses positions in this list to find the file at which a switch failed.
const std::vector<std::string>& DbRebuild::FileNames() {
    static const std::vector<std::string> names = {"kalender.db", "memo.db", "kontakte.db", "next_id.db"};
    return names;
}

// An existing folder is refused, since it may hold the sole copy of an old or new file;
// RecoverRebuild has to deal with it first. folder_ and staging_ are built from dir_, so the
// declaration order in the class matters.
DbRebuild::DbRebuild(std::string dir, const std::string& command, const IntentValues& values)
    : dir_(IncludeTrailingSeparator(dir)), folder_(RebuildFolder(dir_)), staging_(folder_ + "neu/"), command_(command),
      values_(values) {
    if (Exists(folder_)) {
        errno = 0;
        throw FileError(folder_, "Ein früherer Umbau der Datenbank ist nicht abgeschlossen");
    }
    try {
        MakeFolder(folder_);
        // Recorded before the staging folder exists, so an interruption while the new database is
        // being built is rolled back.
        WriteIntent(folder_, "build", command_, values_);
        MakeFolder(staging_);
        SyncFolder(folder_);
        SyncFolder(dir_);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the traces are
        // removed here.
        Discard();
        throw;
    }
}

DbRebuild::~DbRebuild() {
    if (!done_) {
        Discard();
    }
}

void DbRebuild::Discard() noexcept {
    done_ = true;
    RemoveTree(staging_);
    ::unlink((folder_ + kIntentName).c_str());
    RemoveTree(folder_);
    SyncFolder(dir_);
}

void DbRebuild::Commit(const std::function<void()>& beforeCleanUp) {
    // Staged files must all exist and be flushed before the phase changes, because from then on
    // recovery relies on them. fsync covers the file's data even if it was written through another
    // descriptor.
    for (const std::string& name : FileNames()) {
        const std::string path = staging_ + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            throw FileError::FromErrno(path, "Die neue Datei fehlt");
        }
        const int rc = ::fsync(fd);
        ::close(fd);
        if (rc != 0) {
            throw FileError::FromErrno(path, "Schreibfehler");
        }
    }
    SyncFolder(staging_);
    MakeFolder(folder_ + "alt/");
    SyncFolder(folder_);
    // From here on the new database is the one that counts.
    WriteIntent(folder_, "switch", command_, values_);
    // Holds the files switched completely. If kontakte.db fails, it has two entries, and
    // FileNames()[2] names the file that may be half moved.
    std::vector<std::string> moved;
    try {
        for (const std::string& name : FileNames()) {
            SwitchFile(dir_, folder_, name);
            moved.push_back(name);
        }
    } catch (const FileError&) {
        // Put back what was moved, so the old database is whole again. When even
        // that fails, the intent still says "switch" and the next open finishes it.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            // The new file returns to staging first, as the next rename would otherwise overwrite
            // it.
            Move(dir_ + *it, staging_ + *it);
            Move(folder_ + "alt/" + *it, dir_ + *it);
        }
        // The failing file may have been set aside without its successor arriving; then its place
        // is empty and the old one goes back.
        if (Exists(folder_ + "alt/" + FileNames()[moved.size()]) && !Exists(dir_ + FileNames()[moved.size()])) {
            Move(folder_ + "alt/" + FileNames()[moved.size()], dir_ + FileNames()[moved.size()]);
        }
        WriteIntent(folder_, "build", command_, values_);
        SyncFolder(dir_);
        throw;
    }
    SyncFolder(dir_);
    // Set before the callback: if that throws, the destructor discards nothing, and the next
    // recovery finds the phase "switch" with the files already in place and just cleans up.
    done_ = true;
    if (beforeCleanUp) {
        beforeCleanUp();
    }
    CleanUp(dir_, folder_);
}

RebuildRecovery RecoverRebuild(const std::string& dirIn) {
    const std::string dir = IncludeTrailingSeparator(dirIn);
    const std::string folder = RebuildFolder(dir);
    RebuildRecovery result;
    if (!Exists(folder)) {
        return result;
    }
    const Intent intent = ReadIntent(folder);
    result.command = intent.command;
    result.values = intent.values;
    if (!intent.valid) {
        // Without an intent file the rebuild had not begun, or it had ended and
        // was tidying up: the database in place is whole either way.
        CleanUp(dir, folder);
        return result;
    }
    if (intent.phase == "switch") {
        for (const std::string& name : DbRebuild::FileNames()) {
            SwitchFile(dir, folder, name);
        }
        // The renames must be on the disk before CleanUp deletes the old copies.
        SyncFolder(dir);
        result.kind = RebuildRecovery::Kind::Finished;
    } else {
        // The old files are the database; an old file that a failed switch had
        // moved aside goes back to its place.
        for (const std::string& name : DbRebuild::FileNames()) {
            if (!Exists(dir + name) && Exists(folder + "alt/" + name)) {
                Move(folder + "alt/" + name, dir + name);
            }
        }
        result.kind = RebuildRecovery::Kind::RolledBack;
    }
    CleanUp(dir, folder);
    return result;
}

} // namespace mirvalo
