// Preloaded into the program by the fault tests (LD_PRELOAD): from the N-th
// write to a regular file on (MIRVALO_ENOSPC_FROM=N), every write to one fails
// with ENOSPC, as on a disk that has run full. Writes to anything else (the
// event loop's wake-up descriptors, pipes, the scripted run's log) go through,
// so the program keeps running and says what failed. With MIRVALO_WRITE_COUNT
// set to a path (and no N), the number of writes to files is written there at
// the end, to choose N from.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

std::atomic<long> writes{0};

template <typename F> F Real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

struct Spared {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

const Spared& Log() {
    static const Spared log = [] {
        Spared s;
        struct stat st {};
        if (const char* path = std::getenv("MIRVALO_AUTOPILOT_LOG"); path && ::stat(path, &st) == 0) {
            s = {true, st.st_dev, st.st_ino};
        }
        return s;
    }();
    return log;
}

long From() {
    static const long from = [] {
        const char* v = std::getenv("MIRVALO_ENOSPC_FROM");
        return v ? std::atol(v) : 0L;
    }();
    return from;
}

// Whether this write to fd is one the full disk refuses.
bool Refused(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    const Spared& log = Log();
    if (log.known && st.st_dev == log.dev && st.st_ino == log.ino) {
        return false;
    }
    const long n = writes.fetch_add(1) + 1;
    return From() > 0 && n >= From();
}

// The count at the program's end, for MIRVALO_WRITE_COUNT.
struct Report {
    ~Report() {
        if (const char* path = std::getenv("MIRVALO_WRITE_COUNT")) {
            const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0) {
                const std::string text = std::to_string(writes.load()) + "\n";
                static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
                (void)real(fd, text.data(), text.size());
                ::close(fd);
            }
        }
    }
} report;

} // namespace

// The real call, unless the full disk refuses the write.
template <typename Fn, typename... Args> ssize_t Pass(Fn real, int fd, bool any, Args... args) {
    if (any && Refused(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, args...);
}

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    return Pass(real, fd, n > 0, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return Pass(real, fd, n > 0, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return Pass(real, fd, n > 0, buf, n, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    static const auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return Pass(real, fd, count > 0, iov, count);
}

} // extern "C"
