#include "platform/DataFile.h"

#include "platform/Clock.h"
#include "platform/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mirvalo {

DataFile::~DataFile() {
    Close();
}

DataFile::DataFile(DataFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

DataFile& DataFile::operator=(DataFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool DataFile::TryOpen(const std::string& path, Mode mode) {
    Close();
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
    const std::int64_t start = Clock::TickCount();
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || Clock::TickCount() - start > lockWaitMs) {
            Close();
            errno = 0;
            throw FileError(path, "Die Datei wird von einem anderen Programm benutzt");
        }
        Clock::Sleep(20);
    }
}

void DataFile::CreateWith(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw FileError::FromErrno(path, "Die Datei kann nicht angelegt werden");
    }
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t w = ::write(fd, content.data() + done, content.size() - done);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            FileError err = FileError::FromErrno(path, "Schreibfehler");
            ::close(fd);
            throw err;
        }
        done += static_cast<std::size_t>(w);
    }
    ::close(fd);
}

void DataFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_); // also releases a lock
        fd_ = -1;
    }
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

} // namespace mirvalo
