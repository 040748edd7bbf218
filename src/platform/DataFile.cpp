/*
 * Wraps a POSIX descriptor with positioned I/O, advisory locks on the whole file and the creation
 * of complete files. Reads and writes repeat after a partial transfer or EINTR, and other failures
 * become a FileError. A write only marks the object as written; Sync forces the bytes to disk
 * later. FileLock adds the rule for writers: once the lock is held, the path must still name the
 * open file and no rebuild may be pending. Lock waits go through Clock, so a fixed clock lets them
 * time out without real delay.
 */
#include "platform/DataFile.h"

#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/PartFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mirvalo {

namespace {

DataFile::WriteHook& Hook() {
    static DataFile::WriteHook hook;
    return hook;
}

DataFile::ReadHook& ReadHookSlot() {
    static DataFile::ReadHook hook;
    return hook;
}

// Waits for an exclusive flock. The pause grows from 1 ms, so a lock another
// program holds for one record's write is taken soon after it is released.
bool WaitForLock(int fd, int lockWaitMs, bool shared = false) {
    // The lock is tried without blocking, because a blocking flock could not give up after
    // lockWaitMs. Pauses run 1, 2, 4, 8, 16, 20, 20 ms and so on. Errors other than EWOULDBLOCK
    // end the wait at once, as time would not cure them.
    const std::int64_t start = Clock::TickCount();
    int pause = 1;
    while (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK || Clock::TickCount() - start > lockWaitMs) {
            return false;
        }
        Clock::Sleep(pause);
        pause = std::min(pause * 2, 20);
    }
    return true;
}

// The slash stays in the result, so "/a.db" gives "/" and not an empty name; "a.db" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

void WriteAll(int fd, const std::string& path, const char* p, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError::FromErrno(path, "Schreibfehler");
        }
        done += static_cast<std::size_t>(w);
    }
}

// Gives tmp the name path unless path exists; false when it does.
bool RenameNoReplace(const std::string& tmp, const std::string& path) {
    // The kernel checks the name and renames in one step, so a file another program creates at the
    // same moment is not overwritten.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        throw FileError::FromErrno(path, "Die Datei kann nicht angelegt werden");
    }
    // A file system without renameat2: a hard link fails just as well when the name is taken.
    if (::link(tmp.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw FileError::FromErrno(path, "Die Datei kann nicht angelegt werden");
    }
    ::unlink(tmp.c_str());
    return true;
}

} // namespace

void DataFile::SetWriteHook(WriteHook hook) {
    Hook() = std::move(hook);
}

void DataFile::SetReadHook(ReadHook hook) {
    ReadHookSlot() = std::move(hook);
}

DataFile::~DataFile() {
    Close();
}

// The source is left with descriptor -1, so its destructor closes nothing. A FileLock points to
// the DataFile it locked, so do not move that object while the lock's scope lives.
DataFile::DataFile(DataFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), written_(std::exchange(other.written_, false)),
      locked_(std::exchange(other.locked_, false)), path_(std::move(other.path_)), guard_(std::move(other.guard_)) {}

DataFile& DataFile::operator=(DataFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        written_ = std::exchange(other.written_, false);
        locked_ = std::exchange(other.locked_, false);
        path_ = std::move(other.path_);
        guard_ = std::move(other.guard_);
    }
    return *this;
}

bool DataFile::TryOpen(const std::string& path, Mode mode) {
    Close();
    // O_CLOEXEC keeps the descriptor out of programs started with exec; an inherited copy would
    // hold the flock even after Close here.
    const int flags = (mode == Mode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void DataFile::Open(const std::string& path, Mode mode, int lockWaitMs) {
    if (!TryOpen(path, mode)) {
        throw FileError::FromErrno(path, "Die Datei kann nicht geöffnet werden");
    }
    if (mode != Mode::ExclusiveReadWrite) {
        return;
    }
    if (!WaitForLock(fd_, lockWaitMs)) {
        Close();
        errno = 0;
        throw FileError(path, "Die Datei wird von einem anderen Programm benutzt");
    }
    locked_ = true;
}

bool DataFile::CreateWith(const std::string& path, const std::string& content) {
    // The temporary file lies beside the target because a rename or hard link works only within
    // one file system. mkstemp writes the name it chose into this string.
    std::string tmpName = path + ".XXXXXX";
    const int fd = ::mkstemp(tmpName.data());
    if (fd < 0) {
        throw FileError::FromErrno(path, "Die Datei kann nicht angelegt werden");
    }
    bool created = false;
    int open = fd;
    try {
        // mkstemp makes the file 0600; a database file gets what the umask gives.
        if (::fchmod(fd, NewFileMode()) != 0) {
            throw FileError::FromErrno(path, "Die Datei kann nicht angelegt werden");
        }
        WriteAll(fd, path, content.data(), content.size());
        // The content is flushed before the file gets its name, so a crash in between cannot leave
        // a half-written file under that name.
        if (::fdatasync(fd) != 0) {
            throw FileError::FromErrno(path, "Schreibfehler");
        }
        // Cleared before close, because Linux gives up the descriptor even when close reports an
        // error; the handler below must not close that number again.
        open = -1;
        if (::close(fd) != 0) {
            throw FileError::FromErrno(path, "Schreibfehler");
        }
        created = RenameNoReplace(tmpName, path);
    } catch (...) {
        if (open >= 0) {
            ::close(open);
        }
        ::unlink(tmpName.c_str());
        throw;
    }
    if (!created) {
        ::unlink(tmpName.c_str());
        // A taken name counts as "there already" only for a regular file. A folder or a dangling
        // link is reported as an error instead.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            errno = EISDIR;
            throw FileError::FromErrno(path, "Die Datei kann nicht angelegt werden");
        }
        return false;
    }
    // The new name itself must survive a crash too.
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void DataFile::Lock(int lockWaitMs, bool shared) {
    if (fd_ < 0) {
        throw FileError(path_, "Die Datei ist nicht geöffnet");
    }
    // Locks are not counted: a second Lock does nothing, and the first Unlock releases the lock
    // whoever took it.
    if (locked_) {
        return;
    }
    if (!WaitForLock(fd_, lockWaitMs, shared)) {
        errno = 0;
        throw FileError(path_, "Die Datei wird von einem anderen Programm benutzt");
    }
    locked_ = true;
}

void DataFile::Unlock() {
    if (fd_ >= 0 && locked_) {
        ::flock(fd_, LOCK_UN);
    }
    locked_ = false;
}

namespace {

bool PathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

} // namespace

// Device and inode together identify a file, so a new file renamed over the same path is noticed.
// A path that cannot be examined counts as replaced; a closed object does not.
bool DataFile::Replaced() const {
    if (fd_ < 0) {
        return false;
    }
    struct stat have {};
    struct stat named {};
    if (::fstat(fd_, &have) != 0 || ::stat(path_.c_str(), &named) != 0) {
        return true;
    }
    return have.st_dev != named.st_dev || have.st_ino != named.st_ino;
}

FileLock::FileLock(DataFile& file, int lockWaitMs, bool shared) {
    if (file.Locked()) {
        return;
    }
    try {
        file.Lock(lockWaitMs, shared);
    } catch (const FileError&) {
        // A rebuild holds the lock for as long as it takes: a write waits for it.
        if (shared || !PathExists(file.WriteGuard())) {
            throw;
        }
        // The short wait has failed and a guard exists, so this second try may take up to 600000
        // ms, ten minutes. Readers get only the short wait.
        file.Lock(rebuildLockMs, shared);
    }
    file_ = &file;
    // Checked only with the lock held, since a rebuild may have finished during the wait, leaving
    // this lock on a file that has lost its name. A constructor that throws gets no destructor
    // call, so the lock is released by hand here.
    if (!shared && (file.Replaced() || PathExists(file.WriteGuard()))) {
        file.Unlock();
        file_ = nullptr;
        errno = 0;
        throw FileError(file.Path(), "Die Datenbank wurde von einem anderen Programm neu aufgebaut (oder wird es "
                                     "gerade); es wurde nichts geschrieben. Bitte noch einmal versuchen.");
    }
}

FileLock::~FileLock() {
    if (file_ != nullptr) {
        file_->Unlock();
    }
}

// Nothing is synced here: call Sync first when the bytes must reach the disk. path_ and guard_
// stay, so a later error can still name the file.
void DataFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_); // also releases a lock
        fd_ = -1;
    }
    locked_ = false;
    written_ = false;
}

std::int64_t DataFile::Size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        throw FileError::FromErrno(path_, "Die Dateigröße kann nicht gelesen werden");
    }
    return st.st_size;
}

std::size_t DataFile::ReadAt(std::int64_t offset, void* buf, std::size_t n) const {
    if (fd_ < 0) {
        throw FileError(path_, "Die Datei ist nicht geöffnet");
    }
    if (ReadHookSlot() && !ReadHookSlot()(path_, offset, n)) {
        errno = EIO;
        throw FileError::FromErrno(path_, "Lesefehler");
    }
    std::size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        const ssize_t r = ::pread(fd_, p + done, n - done, offset + static_cast<std::int64_t>(done));
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError::FromErrno(path_, "Lesefehler");
        }
        // pread returns 0 at the end of the file. With 100 bytes in the file, a request for 20 at
        // offset 90 gets 10, then 0, and the result is 10.
        if (r == 0) {
            break;
        }
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void DataFile::ReadExactlyAt(std::int64_t offset, void* buf, std::size_t n) const {
    if (ReadAt(offset, buf, n) != n) {
        errno = 0;
        throw FileError(path_, "Lesefehler: Dateiende erreicht");
    }
}

void DataFile::WriteAt(std::int64_t offset, const void* buf, std::size_t n) {
    if (fd_ < 0) {
        throw FileError(path_, "Die Datei ist nicht geöffnet");
    }
    // Set before the write is tried, because a failed one may have changed part of the file and
    // Sync must not skip it.
    written_ = true;
    if (Hook() && !Hook()(path_, offset, buf, n)) {
        errno = ENOSPC;
        throw FileError::FromErrno(path_, "Schreibfehler");
    }
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(buf);
    while (done < n) {
        const ssize_t w = ::pwrite(fd_, p + done, n - done, offset + static_cast<std::int64_t>(done));
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError::FromErrno(path_, "Schreibfehler");
        }
        done += static_cast<std::size_t>(w);
    }
}

void DataFile::Truncate(std::int64_t size) {
    if (fd_ < 0) {
        throw FileError(path_, "Die Datei ist nicht geöffnet");
    }
    written_ = true;
    while (::ftruncate(fd_, size) != 0) {
        if (errno != EINTR) {
            throw FileError::FromErrno(path_, "Schreibfehler");
        }
    }
}

void DataFile::Sync() {
    if (fd_ < 0 || !written_) {
        return;
    }
    if (::fdatasync(fd_) != 0) {
        throw FileError::FromErrno(path_, "Schreibfehler");
    }
    // Reached only after success, so after a failed Sync the next call tries again.
    written_ = false;
}

} // namespace mirvalo
