#pragma once
// A text field of fixed maximal width: Windows-1252 bytes, cut to the width
// whenever a value is put in, so a record field can never outgrow its column.
//
// The bytes live in the field itself (the width plus a closing NUL), not on the
// heap: a selection fills hundreds of thousands of records per calendar step,
// and a record is then filled and copied without the allocator and without
// chasing a pointer per field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirvalo {

// The length of the n bytes at p without their trailing blanks and control
// characters (bytes up to 0x20). Columns are mostly blank padding: sixteen bytes
// are looked at in one step.
inline std::size_t TrimmedLength(const char* p, std::size_t n) {
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i blank = _mm_set1_epi8(0x20);
        // Bit i set where byte i of the sixteen at q is above 0x20.
        const auto printable = [&blank](const char* q) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, blank), blank))) & 0xFFFFU;
        };
        while (n >= 16) {
            const unsigned bits = printable(p + n - 16);
            if (bits != 0) {
                return n - 16 + static_cast<std::size_t>(32 - __builtin_clz(bits));
            }
            n -= 16;
        }
        if (n == 0) {
            return 0;
        }
        // The first bytes, looked at with the sixteen the column starts with.
        const unsigned bits = printable(p) & ((1U << n) - 1U);
        return bits == 0 ? 0 : static_cast<std::size_t>(32 - __builtin_clz(bits));
    }
#endif
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    while (n >= 8) {
        std::uint64_t tail;
        std::memcpy(&tail, p + n - 8, 8);
        if (tail != kBlanks) {
            break;
        }
        n -= 8;
    }
    while (n > 0 && static_cast<unsigned char>(p[n - 1]) <= 0x20) {
        --n;
    }
    return n;
}

template <std::size_t N> class ShortString {
    static_assert(N > 0 && N < 256, "the length is kept in one byte");

public:
    static constexpr std::size_t kCapacity = N;

    ShortString() = default;
    ShortString(std::string_view s) { assign(s); }                     // NOLINT(google-explicit-constructor)
    ShortString(const char* s) { assign(std::string_view(s)); }        // NOLINT(google-explicit-constructor)
    ShortString(const std::string& s) { assign(std::string_view(s)); } // NOLINT(google-explicit-constructor)

    ShortString& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    ShortString& operator=(const char* s) {
        assign(std::string_view(s));
        return *this;
    }
    ShortString& operator=(const std::string& s) {
        assign(std::string_view(s));
        return *this;
    }

    void assign(std::string_view s) {
        const std::size_t n = s.size() < N ? s.size() : N;
        if (n != 0) {
            std::memmove(buf_, s.data(), n);
        }
        Finish(n);
    }

    // Takes a whole column of exactly N bytes, all of them (a time "hh:mm" keeps
    // its blanks).
    void AssignColumn(const char* column) {
        std::memcpy(buf_, column, N);
        Finish(N);
    }
    // Takes a column of exactly N bytes without its trailing blanks and control
    // characters. The column is copied whole (a fixed-size copy the compiler
    // makes in a few moves); its end is found in the column itself.
    void AssignTrimmedColumn(const char* column) {
        std::memcpy(buf_, column, N);
        Finish(TrimmedLength(column, N));
    }

    std::string_view view() const { return std::string_view(buf_, len_); }
    // A copy; view() where the field outlives the use.
    std::string str() const { return std::string(buf_, len_); }
    operator std::string() const { return str(); }       // NOLINT(google-explicit-constructor)
    operator std::string_view() const { return view(); } // NOLINT(google-explicit-constructor)
    const char* c_str() const { return buf_; }
    const char* data() const { return buf_; }
    std::size_t size() const { return len_; }
    std::size_t length() const { return len_; }
    bool empty() const { return len_ == 0; }
    char operator[](std::size_t i) const { return buf_[i]; }
    void clear() { Finish(0); }

    friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
    friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const ShortString& a, const std::string& b) { return a.view() == std::string_view(b); }
    friend bool operator==(const ShortString& a, const char* b) { return a.view() == std::string_view(b); }

private:
    void Finish(std::size_t n) {
        len_ = static_cast<std::uint8_t>(n);
        buf_[n] = '\0';
    }

    char buf_[N + 1] = {};
    std::uint8_t len_ = 0;
};

} // namespace mirvalo
