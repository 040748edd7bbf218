#pragma once
// The fixed-width line formats of the four database files. Every record is a
// line of fixed length with a "|" after every field and "|" CR LF at the end;
// record 0 of each file is a header line naming the columns.
#include "store/KalRec.h"
#include "store/KontakteRec.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace mirvalo {

inline constexpr int kKalRecLen = 216;
inline constexpr int kMemoRecLen = 92;
inline constexpr int kKontRecLen = 424;
inline constexpr int kIdFileLen = 69;
inline constexpr int kMemoChunkLen = 80;

// Offsets of the counters in next_id.db.
inline constexpr int kMemoIdOffset = 46;
inline constexpr int kKontIdOffset = 53;
inline constexpr int kKalIdOffset = 60;

// Column offsets used by partial rewrites and scans.
namespace kal_col {
inline constexpr int Day = 0, Month = 3, Year = 6, Time = 11, EndDay = 17, EndMonth = 20, EndYear = 23, EndTime = 28,
                     RemindBefore = 34, RemindAfter = 38, State = 42, Text = 44, MemoId = 125, KontId = 132,
                     KalId = 139, Secret = 146, Owner = 155, AckDate = 176, Modifier = 193;
}
namespace memo_col {
inline constexpr int Chunk = 0, State = 81, MemoId = 83;
}
namespace kont_col {
inline constexpr int Kategorie = 171, State = 406, MemoId = 408, KontId = 415;
}

// The largest value a six-digit id column holds.
inline constexpr std::int32_t kMaxId = 999999;
// The largest reminder a three-digit column holds.
inline constexpr std::uint16_t kMaxRemindDays = 999;

std::string IdFileContent(); // next_id.db as created: every counter "000001"
std::string KalHeader();
std::string MemoHeader();
std::string KontHeader();

// A number column: digits with blanks around them; blank reads as 0. A column
// holding anything else (a damaged record) also reads as 0, so one bad record
// never stops a scan of the file.
std::int32_t ReadNumberColumn(const char* p, int width);
// Strict form for the id counters: exactly `width` digits, else false.
bool ReadStrictNumber(const char* p, int width, std::int32_t& out);
// A text column without trailing blanks and control characters.
std::string ReadTextColumn(const char* p, int width);

// The same readers for the hot path of the selections, which scan the whole file
// on every calendar step: they take the common cases faster and allocate nothing.
// The first Width bytes at p as a little-endian word, put together from loads
// of one, two and four bytes in registers (a copy of an odd width into a word
// in memory would make the processor wait for the stores before the load).
template <int Width> inline std::uint64_t LoadColumnBytes(const char* p) {
    if constexpr (Width >= 4) {
        std::uint32_t low;
        std::memcpy(&low, p, 4);
        if constexpr (Width == 4) {
            return low;
        } else if constexpr (Width == 8) {
            std::uint64_t all;
            std::memcpy(&all, p, 8);
            return all;
        } else {
            return low | (LoadColumnBytes<Width - 4>(p + 4) << 32);
        }
    } else if constexpr (Width >= 2) {
        std::uint16_t low;
        std::memcpy(&low, p, 2);
        if constexpr (Width == 2) {
            return low;
        } else {
            return low | (LoadColumnBytes<Width - 2>(p + 2) << 16);
        }
    } else {
        return static_cast<unsigned char>(p[0]);
    }
}

// A number column: all digits or all blanks are read at once (the column's
// bytes as one word, eight digits converted in three multiplications), anything
// else as ReadNumberColumn reads it.
template <int Width> inline std::int32_t NumberColumn(const char* p) {
    static_assert(Width >= 1 && Width <= 8, "a column of at most eight digits");
    constexpr std::uint64_t kMask = Width == 8 ? ~0ULL : (1ULL << (8 * Width)) - 1;
    constexpr std::uint64_t kZeros = 0x3030303030303030ULL & kMask;
    constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL & kMask;
    const std::uint64_t x = LoadColumnBytes<Width>(p); // p[0], the leading digit, in the lowest byte
    // Every byte 0x30 to 0x39: its high nibble is 3, and stays 3 when 6 is added.
    if ((x & kHighNibbles) == kZeros && ((x + (0x0606060606060606ULL & kMask)) & kHighNibbles) == kZeros) {
        // The digits moved to the last places of eight, the first places zeros.
        std::uint64_t v = (x - kZeros) << (8 * (8 - Width));
        v = v * 10 + (v >> 8);
        v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
             (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
            32;
        return static_cast<std::int32_t>(v);
    }
    if (x == (0x2020202020202020ULL & kMask)) {
        return 0;
    }
    return ReadNumberColumn(p, Width);
}

// A text column without trailing blanks and control characters.
inline std::string_view TextColumnValue(const char* p, int width) {
    return std::string_view(p, TrimmedLength(p, static_cast<std::size_t>(width)));
}

// Writes value as `width` digits with leading zeros; a value too large for the
// column is held at the largest one that fits, so no field can shift the next.
void PutNumber(char* p, int width, std::int64_t value);
void PutText(char* p, int width, std::string_view text);

// Formats an appointment record whose ids are already settled (blanks for zero
// dates, reminders held within three digits).
void FormatKalRecord(const TKalRec& rec, char* out);
// Fills rec from a record line; RecNo is left as it is. The strings of rec keep
// their capacity, so refilling one record allocates nothing.
void ParseKalRecord(const char* in, TKalRec& rec);

void FormatKontRecord(const TKontakteRec& rec, char* out);
void ParseKontRecord(const char* in, TKontakteRec& rec);

void FormatMemoRecord(std::string_view chunk, char state, std::int32_t memoId, char* out);

// CR LF <-> 0x01 0x01, the line-break form memos have inside memo.db.
std::string MemoToStored(std::string_view memo);
std::string StoredToMemo(std::string_view stored);
// The same in place: each stored line break (0x01 0x01, the length of CR LF)
// becomes CR LF again.
void RestoreLineBreaks(char* memo, std::size_t length);

} // namespace mirvalo
