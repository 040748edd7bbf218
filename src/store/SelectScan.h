#pragma once
// Helpers of the selections' hot path: every calendar scroll step runs a
// selection over the whole appointment file.
#include "dates/Helper.h"
#include "store/KalRec.h"
#include "store/KontakteRec.h"
#include "store/RecordFormat.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirvalo {

// Without its trailing blanks (only these): the words of a search hold no blank,
// so none can occur in the padding of a text column.
inline std::string_view WithoutTrailingBlanks(std::string_view s) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    std::size_t n = s.size();
#if defined(__SSE2__)
    // Sixteen bytes a step from the end: a text column is mostly padding.
    const __m128i blank = _mm_set1_epi8(' ');
    while (n >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + n - 16));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank))) & 0xFFFFU;
        if (other != 0) {
            return s.substr(0, n - 16 + static_cast<std::size_t>(32 - __builtin_clz(other)));
        }
        n -= 16;
    }
#endif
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
    // The same into out (which must not hold stored), reusing its storage.
    void Decipher(std::string_view stored, std::string& out);

private:
    std::string password_;
    std::string keystream_;
};

// Days since 1 January of year 1, as DayNumber gives them. Inline: the scans
// work it out for most records of the file.
inline int FastDayNumber(int day, int month, int year) {
    static constexpr int kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (month < 1 || month > 12 || year < 1) {
        return DayNumber(day, month, year); // damaged dates count as DayNumber counts them
    }
    const int e = year - 1;
    const int leapDay = month > 2 && IsLeapYear(year) ? 1 : 0;
    return e * 365 + e / 4 - e / 100 + e / 400 + kDaysBefore[month] + leapDay + day - 1;
}

} // namespace mirvalo
