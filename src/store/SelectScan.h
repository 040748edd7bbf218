#pragma once
// Reading record lines on the selections' hot path: every calendar scroll step
// runs a selection over the whole appointment file. These give exactly what
// ReadNumberColumn, ParseKalRecord and ParseKontRecord give (the tests hold them
// to that); they only take the common cases faster and reuse the strings of the
// record they fill.
#include "store/KalRec.h"
#include "store/KontakteRec.h"
#include "store/RecordFormat.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace mirvalo {

// A number column: all digits or all blanks are read at once, anything else as
// ReadNumberColumn reads it.
template <int Width> inline std::int32_t NumberColumn(const char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < Width; ++i) {
        const std::uint32_t d = static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) - '0';
        if (d >= 10) {
            for (int j = 0; j < Width; ++j) {
                if (p[j] != ' ') {
                    return ReadNumberColumn(p, Width);
                }
            }
            return 0;
        }
        v = v * 10 + d;
    }
    return static_cast<std::int32_t>(v);
}

// A text column without trailing blanks and control characters. Columns are
// mostly blank padding, so blanks are skipped eight at a time first.
inline std::string_view TextColumnValue(const char* p, int width) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    while (width >= 8) {
        std::uint64_t tail;
        std::memcpy(&tail, p + width - 8, 8);
        if (tail != kBlanks) {
            break;
        }
        width -= 8;
    }
    while (width > 0 && static_cast<unsigned char>(p[width - 1]) <= 0x20) {
        --width;
    }
    return std::string_view(p, static_cast<std::size_t>(width));
}

// Without its trailing blanks (only these): the words of a search hold no blank,
// so none can occur in the padding of a text column.
inline std::string_view WithoutTrailingBlanks(std::string_view s) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    std::size_t n = s.size();
    while (n >= 8) {
        std::uint64_t tail;
        std::memcpy(&tail, s.data() + n - 8, 8);
        if (tail != kBlanks) {
            break;
        }
        n -= 8;
    }
    while (n > 0 && s[n - 1] == ' ') {
        --n;
    }
    return s.substr(0, n);
}

// DecipherText for many texts under one password. The cipher's keystream does
// not depend on the text, so it is made once and laid over every text.
class Decipherer {
public:
    explicit Decipherer(std::string password) : password_(std::move(password)) {}
    std::string Decipher(std::string_view stored);

private:
    std::string password_;
    std::string keystream_;
};

// Days since 1 January of year 1, as DayNumber gives them.
int FastDayNumber(int day, int month, int year);

// ParseKalRecord into a record whose strings keep their capacity.
void ParseKalRecordReusing(const char* in, TKalRec& rec);
void ParseKontRecordReusing(const char* in, TKontakteRec& rec);

} // namespace mirvalo
