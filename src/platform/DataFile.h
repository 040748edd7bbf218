#pragma once
// A data file opened by descriptor: positioned reads and writes, no user-space
// buffering of writes, so what a call writes is visible to other programs (and to
// this program's next read) when it returns. Errors throw FileError.
#include <cstdint>
#include <functional>
#include <string>

namespace mirvalo {

class DataFile {
public:
    enum class Mode {
        SharedReadWrite,    // other programs may have the file open too
        ExclusiveReadWrite, // an advisory exclusive lock, held while open
        ReadOnly,
    };

    DataFile() = default;
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    DataFile(DataFile&& other) noexcept;
    DataFile& operator=(DataFile&& other) noexcept;

    // Opens an existing file. For ExclusiveReadWrite, waits up to lockWaitMs for
    // the lock; throws FileError when the file cannot be opened or locked.
    void Open(const std::string& path, Mode mode, int lockWaitMs = 0);
    // Like Open but returns false instead of throwing.
    bool TryOpen(const std::string& path, Mode mode);
    // Creates a file with content, unless it exists: the bytes go to a temporary
    // file in the same folder, reach the disk, and the file appears under its name
    // whole. True when this call created it, false when the file was there already
    // (another program may have created it at the same moment); throws FileError.
    static bool CreateWith(const std::string& path, const std::string& content);

    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    std::int64_t Size() const;
    // Reads up to n bytes at offset; returns the number read (less at the end of file).
    std::size_t ReadAt(std::int64_t offset, void* buf, std::size_t n) const;
    // Reads exactly n bytes at offset or throws.
    void ReadExactlyAt(std::int64_t offset, void* buf, std::size_t n) const;
    void WriteAt(std::int64_t offset, const void* buf, std::size_t n);
    // Cuts the file to size bytes (undoing an append that could not be completed).
    void Truncate(std::int64_t size);
    // Puts what was written since the last call on the disk (fdatasync); does
    // nothing when nothing was written.
    void Sync();
    bool Written() const { return written_; }
    // Whether the path names another file now than the one this holds open
    // (another program replaced or removed it), or none.
    bool Replaced() const;
    // A path whose existence means that another program is rebuilding the
    // database (or was, and died): a write lock taken then is given up again,
    // since the write would land in a file about to be replaced.
    void SetWriteGuard(std::string path) { guard_ = std::move(path); }
    const std::string& WriteGuard() const { return guard_; }

    // An advisory lock on the whole file, taken by every program that uses the
    // database: exclusive around writes, shared around reads that must see a
    // write whole. Waits up to lockWaitMs, then throws FileError. Locks of one
    // DataFile do not nest; Unlock releases it.
    void Lock(int lockWaitMs, bool shared = false);
    void Unlock();
    bool Locked() const { return locked_; }

    // Test hook: called before every write with the file, the offset and the
    // bytes. Returning false makes the write fail as a full disk would (the hook
    // may have written part of the bytes itself).
    using WriteHook = std::function<bool(const std::string& path, std::int64_t offset, const void* buf, std::size_t n)>;
    static void SetWriteHook(WriteHook hook);
    // Test hook: called before every read with the file, the offset and the
    // length (from any thread). Returning false makes the read fail as a
    // damaged disk would.
    using ReadHook = std::function<bool(const std::string& path, std::int64_t offset, std::size_t n)>;
    static void SetReadHook(ReadHook hook);

private:
    int fd_ = -1;
    bool written_ = false;
    bool locked_ = false;
    std::string path_;
    std::string guard_;
};

// Holds the lock of a data file for a scope; a file that is locked already (by
// an enclosing scope) is left as it is. An exclusive lock (for a write) is
// taken only on the file the path names and while no rebuild is pending (see
// SetWriteGuard); otherwise it throws FileError and nothing is written. While a
// rebuild runs, it waits for it up to rebuildLockMs.
class FileLock {
public:
    FileLock(DataFile& file, int lockWaitMs, bool shared = false);
    static constexpr int rebuildLockMs = 600000;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    DataFile* file_ = nullptr;
};

} // namespace mirvalo
