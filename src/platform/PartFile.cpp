#include "platform/PartFile.h"

#include "platform/DataFile.h"
#include "platform/FileError.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mirvalo {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

} // namespace

mode_t NewFileMode() {
    // The umask is read from the process status: setting it to read it back
    // would change it for every thread for a moment.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

void SyncFolder(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

PartFile::PartFile(std::string path, int mode) : path_(std::move(path)), partPath_(path_ + ".part") {
    mode_t wanted = mode >= 0 ? static_cast<mode_t>(mode) : NewFileMode();
    struct stat st {};
    if (mode < 0 && ::stat(path_.c_str(), &st) == 0) {
        wanted = st.st_mode & 07777;
    }
    // Another program writing the same file at this moment finishes first; the
    // part file is emptied only once it is ours, and one that was renamed to its
    // name while this waited is left alone.
    for (;;) {
        fd_ = ::open(partPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            throw FileError::FromErrno(path_, "Die Datei kann nicht angelegt werden");
        }
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat have {};
        struct stat named {};
        if (::fstat(fd_, &have) == 0 && ::stat(partPath_.c_str(), &named) == 0 && have.st_dev == named.st_dev &&
            have.st_ino == named.st_ino) {
            break;
        }
        ::close(fd_);
        fd_ = -1;
    }
    if (::ftruncate(fd_, 0) != 0 || ::fchmod(fd_, wanted) != 0) {
        const FileError err = FileError::FromErrno(path_, "Die Datei kann nicht angelegt werden");
        Abandon();
        throw err;
    }
}

PartFile::~PartFile() {
    Abandon();
}

void PartFile::Abandon() {
    if (fd_ >= 0) {
        ::unlink(partPath_.c_str());
        ::close(fd_);
        fd_ = -1;
    }
}

void PartFile::Write(std::string_view bytes) {
    if (fd_ < 0) {
        throw FileError(path_, "Die Datei ist nicht geöffnet");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The error is built before Abandon(), whose close() and unlink() may change errno.
            const FileError err = FileError::FromErrno(path_, "Schreibfehler");
            Abandon();
            throw err;
        }
        done += static_cast<std::size_t>(w);
    }
}

void PartFile::Finish() {
    if (finished_) {
        return;
    }
    if (fd_ < 0) {
        throw FileError(path_, "Die Datei ist nicht geöffnet");
    }
    if (::fsync(fd_) != 0) {
        const FileError err = FileError::FromErrno(path_, "Schreibfehler");
        Abandon();
        throw err;
    }
    finished_ = true;
}

void PartFile::Commit() {
    Finish();
    // The rename happens while the part file is still locked, so a program that
    // waits for it starts on a fresh part file.
    if (std::rename(partPath_.c_str(), path_.c_str()) != 0) {
        const FileError err = FileError::FromErrno(path_, "Die Datei kann nicht geschrieben werden");
        Abandon();
        throw err;
    }
    // close() may report a write error that the file system deferred; the data
    // were put on the disk by fsync already.
    ::close(fd_);
    fd_ = -1;
    finished_ = false;
    SyncFolder(FolderOf(path_));
}

void CommitTogether(PartFile& first, PartFile& second) {
    first.Finish();
    second.Finish();
    // The first file's earlier version is kept under a second name (a hard link,
    // or a copy where the file system has none) until the second file is in place.
    const std::string earlier = first.Path() + ".vorher.part";
    bool kept = false;
    if (FileExists(first.Path())) {
        ::unlink(earlier.c_str());
        if (::link(first.Path().c_str(), earlier.c_str()) != 0) {
            CopyFileSafely(first.Path(), earlier); // when it throws, the part files go with their objects
        }
        kept = true;
    }
    try {
        first.Commit();
    } catch (const FileError&) {
        if (kept) {
            ::unlink(earlier.c_str());
        }
        throw;
    }
    try {
        second.Commit();
    } catch (const FileError&) {
        if (kept) {
            std::rename(earlier.c_str(), first.Path().c_str());
        } else {
            ::unlink(first.Path().c_str());
        }
        SyncFolder(FolderOf(first.Path()));
        throw;
    }
    if (kept) {
        ::unlink(earlier.c_str());
    }
}

void CopyFileSafely(const std::string& src, const std::string& dst) {
    DataFile in;
    in.Open(src, DataFile::Mode::ReadOnly);
    PartFile out(dst);
    std::vector<char> buffer(1 << 20);
    std::int64_t offset = 0;
    for (;;) {
        const std::size_t got = in.ReadAt(offset, buffer.data(), buffer.size());
        if (got == 0) {
            break;
        }
        // An empty source never gets here, but Commit still runs and leaves an empty dst.
        out.Write(std::string_view(buffer.data(), got));
        offset += static_cast<std::int64_t>(got);
    }
    out.Commit();
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace mirvalo
