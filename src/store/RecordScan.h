#pragma once
// Reads a fixed-width data file from record 1 to the last whole record in large
// blocks (never one system call per record) and hands each record to a callback.
// A truncated last record is not handed out.
#include "platform/DataFile.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace mirvalo {

// A quarter of a MiB: a block read stays in the core's second-level cache while
// its records are looked at and parsed, and the system calls are still few.
inline constexpr std::size_t kScanBlockBytes = 1 << 18;

// Records [first, end) of the file; fn(recNo, const char* record), and returning
// false from fn stops the scan (fn may also return void). Records the file no
// longer holds (it shrank meanwhile) end the scan. Whether fn stopped it.
template <typename Fn>
bool ScanRecordRange(const DataFile& file, int recLen, std::int64_t first, std::int64_t end, std::vector<char>& buffer,
                     Fn&& fn) {
    // A small file needs no quarter MiB (which the first start would also have to
    // clear and fault in page by page).
    const std::int64_t perBlock = std::clamp<std::int64_t>(
        end - first, 1, std::max<std::int64_t>(1, static_cast<std::int64_t>(kScanBlockBytes) / recLen));
    if (buffer.size() < static_cast<std::size_t>(perBlock * recLen)) {
        buffer.resize(static_cast<std::size_t>(perBlock * recLen));
    }
    for (; first < end; first += perBlock) {
        const std::int64_t n = std::min(perBlock, end - first);
        const std::size_t bytes = static_cast<std::size_t>(n * recLen);
        const std::size_t got = file.ReadAt(first * recLen, buffer.data(), bytes);
        const std::int64_t whole = static_cast<std::int64_t>(got) / recLen;
        for (std::int64_t i = 0; i < whole; ++i) {
            const char* rec = buffer.data() + i * recLen;
            if constexpr (std::is_same_v<decltype(fn(std::int32_t{}, rec)), bool>) {
                if (!fn(static_cast<std::int32_t>(first + i), rec)) {
                    return true;
                }
            } else {
                fn(static_cast<std::int32_t>(first + i), rec);
            }
        }
        if (whole < n) {
            return false; // the file shrank under us
        }
    }
    return false;
}

// Every record from record 1 to the last whole one.
template <typename Fn> void ScanRecords(const DataFile& file, int recLen, std::vector<char>& buffer, Fn&& fn) {
    ScanRecordRange(file, recLen, 1, file.Size() / recLen, buffer, std::forward<Fn>(fn));
}

} // namespace mirvalo
