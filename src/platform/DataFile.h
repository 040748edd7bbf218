#pragma once
// A data file opened by descriptor: positioned reads and writes, no user-space
// buffering of writes, so what a call writes is visible to other programs (and to
// this program's next read) when it returns. Errors throw FileError.
#include <cstdint>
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
    // Creates (or truncates) a file and writes content to it.
    static void CreateWith(const std::string& path, const std::string& content);

    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    std::int64_t Size() const;
    // Reads up to n bytes at offset; returns the number read (less at the end of file).
    std::size_t ReadAt(std::int64_t offset, void* buf, std::size_t n) const;
    // Reads exactly n bytes at offset or throws.
    void ReadExactlyAt(std::int64_t offset, void* buf, std::size_t n) const;
    void WriteAt(std::int64_t offset, const void* buf, std::size_t n);

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace mirvalo
