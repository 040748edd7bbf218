#pragma once
// The lines and text values of iCalendar files, on bytes: the reader takes its
// lines from here and its texts decoded and unescaped.
#include <QString>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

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
        lf_ = Find(p_, '\n');
        cr_ = Find(p_, '\r');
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
    const char* Find(const char* from, char c) const {
        const void* hit = std::memchr(from, c, static_cast<std::size_t>(end_ - from));
        return hit != nullptr ? static_cast<const char*>(hit) : end_;
    }
    // The next CR or LF at or after p_; each is searched again only once passed.
    const char* Break() {
        if (lf_ < p_) {
            lf_ = Find(p_, '\n');
        }
        if (cr_ < p_) {
            cr_ = Find(p_, '\r');
        }
        return std::min(lf_, cr_);
    }
    const char* After(const char* brk) const {
        if (brk == end_) {
            return end_;
        }
        return *brk == '\r' && brk + 1 < end_ && brk[1] == '\n' ? brk + 2 : brk + 1;
    }
    bool Folds(const char* after) const { return after < end_ && (*after == ' ' || *after == '\t'); }

    const char* p_;
    const char* begin_;
    const char* end_;
    const char* lf_ = nullptr;
    const char* cr_ = nullptr;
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

} // namespace mirvalo
