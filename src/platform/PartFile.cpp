/*
 * Writes a file under a temporary name and moves it into place only after its bytes have been
 * flushed. The constructor opens the part file, Write adds to it, and Commit flushes, closes and
 * renames it. fd_ tells the methods whether the object is still usable: it turns negative after
 * Commit or a failure, and from then on Write and Commit throw and the destructor has nothing to
 * remove.
 */
#include "platform/PartFile.h"

#include "platform/DataFile.h"
#include "platform/FileError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace mirvalo {

// partPath_ reads path_, not the moved-from parameter, so path_ must stay declared before it.
PartFile::PartFile(std::string path) : path_(std::move(path)), partPath_(path_ + ".part") {
    fd_ = ::open(partPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw FileError::FromErrno(path_, "Die Datei kann nicht angelegt werden");
    }
}

PartFile::~PartFile() {
    Abandon();
}

void PartFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(partPath_.c_str());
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

void PartFile::Commit() {
    if (fd_ < 0) {
        throw FileError(path_, "Die Datei ist nicht geöffnet");
    }
    if (::fsync(fd_) != 0) {
        const FileError err = FileError::FromErrno(path_, "Schreibfehler");
        Abandon();
        throw err;
    }
    // close() may report a write error that the file system deferred.
    const int rc = ::close(fd_);
    // Cleared even when close() failed, so that the destructor cannot close a descriptor number
    // that may already belong to another file.
    fd_ = -1;
    if (rc != 0 || std::rename(partPath_.c_str(), path_.c_str()) != 0) {
        const FileError err = FileError::FromErrno(path_, "Die Datei kann nicht geschrieben werden");
        ::unlink(partPath_.c_str());
        throw err;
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
