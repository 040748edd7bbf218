#pragma once
// The lines and text values of iCalendar files, on bytes: the reader takes its
// lines from here and its texts decoded and unescaped.
#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirvalo {

// The logical lines of an iCalendar text: physical lines (ended by CR LF, LF or
// CR) joined where the next one starts with a blank or tab, that one character
// dropped. A line without a fold is a view into the bytes; folded lines are
// joined in a buffer that the next line reuses. A BOM is skipped.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : p_(bytes.data()), begin_(p_), end_(p_ + bytes.size()) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            p_ += 3;
        }
    }

    bool Next(std::string_view& line) {
        if (p_ >= end_) {
            return false;
        }
        const char* brk = Break();
        const char* after = After(brk);
        if (!Folds(after)) {
            line = std::string_view(p_, static_cast<std::size_t>(brk - p_));
            p_ = after;
            broke_ = brk < end_;
            return true;
        }
        joined_.assign(p_, brk);
        while (Folds(after)) {
            p_ = after + 1;
            brk = Break();
            after = After(brk);
            joined_.append(p_, brk);
        }
        p_ = after;
        broke_ = brk < end_;
        line = joined_;
        return true;
    }

    // Whether the last line read ended with a line break (not the end of the text).
    bool Broke() const { return broke_; }
    std::size_t Position() const { return static_cast<std::size_t>(p_ - begin_); }

private:
    // The next CR or LF at or after p_. Lines are short: one pass that looks
    // for both, sixteen bytes at a time, costs less than a search for each.
    const char* Break() const {
        const char* from = p_;
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        while (end_ - from >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
            if (mask != 0) {
                return from + __builtin_ctz(static_cast<unsigned>(mask));
            }
            from += 16;
        }
#endif
        while (from < end_ && *from != '\n' && *from != '\r') {
            ++from;
        }
        return from;
    }
    const char* After(const char* brk) const {
        if (brk == end_) {
            return end_;
        }
        return *brk == '\r' && brk + 1 < end_ && brk[1] == '\n' ? brk + 2 : brk + 1;
    }
    bool Folds(const char* after) const {
        return after < end_ && (*after == ' ' || *after == '\t');
    }

    const char* p_;
    const char* begin_;
    const char* end_;
    bool broke_ = false;
    std::string joined_;
};

// Bytes as text: UTF-8 when they are valid UTF-8, else Windows-1252.
QString Decode(std::string_view bytes);

enum class TextKind { SingleLine, MultiLine };

// A TEXT value unescaped ("\\", "\\,", "\\;", "\\n") and made harmless for the
// record: "|" becomes a broken bar, control characters blanks (TAB kept; line
// breaks only in MultiLine texts). buf is scratch space the caller keeps.
QString TextValue(std::string_view raw, TextKind kind, std::string& buf);

// TextValue with a memory of the values it decoded lately: files repeat the
// same location or description event after event, and a repeated value is then
// a shared copy instead of a new string (one allocation and one decoding less
// per row). Single-line texts are trimmed.
class TextValueCache {
public:
    explicit TextValueCache(TextKind kind) : kind_(kind) {}
    const QString& Value(std::string_view raw, std::string& buf);

private:
    struct Slot {
        std::string raw;
        QString text;
        bool used = false;
    };
    static constexpr std::size_t kSlots = 64;
    static constexpr std::size_t kMaxRaw = 4096; // longer values are decoded every time
    TextKind kind_;
    std::array<Slot, kSlots> slots_;
    QString uncached_;
};

} // namespace mirvalo
