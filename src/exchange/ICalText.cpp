#include "exchange/ICalText.h"

#include "exchange/ICalReader.h"
#include "platform/Cp1252.h"

#include <array>
#include <cstdint>

namespace mirvalo {

namespace {

// The length of the well-formed UTF-8 sequence at s[i] (no overlongs, no
// surrogates), which starts with a byte of 0x80 or more; 0 when there is none.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 2;
        if (c == 0xE0) {
            lo = 0xA0;
        } else if (c == 0xED) {
            hi = 0x9F;
        }
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 3;
        if (c == 0xF0) {
            lo = 0x90;
        } else if (c == 0xF4) {
            hi = 0x8F;
        }
    } else {
        return 0;
    }
    if (i + len >= s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k <= len; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        const unsigned min = k == 1 ? lo : 0x80;
        const unsigned max = k == 1 ? hi : 0xBF;
        if (d < min || d > max) {
            return 0;
        }
    }
    return len + 1;
}

// Whether bytes are well-formed UTF-8.
bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
        } else if (const std::size_t len = Utf8Length(s, i); len > 0) {
            i += len;
        } else {
            return false;
        }
    }
    return true;
}

// A character of a TEXT value as the record may hold it: "|" separates the
// record's fields, so it becomes a broken bar; control characters become
// blanks (TAB is kept; line breaks come only from "\\n" and only where the text
// may have lines).
constexpr char16_t Harmless(char32_t c) {
    if (c == u'|') {
        return 0x00A6;
    }
    if (c != u'\t' && (c < 0x20 || (c >= 0x7F && c < 0xA0))) {
        return u' ';
    }
    return static_cast<char16_t>(c);
}

// Harmless() of the ASCII characters, with the line break an escape gives kept.
constexpr auto kAsciiHarmless = [] {
    std::array<char16_t, 128> table{};
    for (char32_t c = 0; c < 128; ++c) {
        table[c] = c == u'\n' ? u'\n' : Harmless(c);
    }
    return table;
}();

// The unescaped bytes of a value, each handed to put.
template <typename Put> void Unescape(std::string_view raw, TextKind kind, Put&& put) {
    const std::size_t n = raw.size();
    for (std::size_t i = 0; i < n; ++i) {
        char c = raw[i];
        if (c == '\\' && i + 1 < n) {
            const char next = raw[i + 1];
            if (next == 'n' || next == 'N') {
                put(kind == TextKind::MultiLine ? '\n' : ' ');
                ++i;
                continue;
            }
            if (next == '\\' || next == ',' || next == ';' || next == ':' || next == '"') {
                c = next;
                ++i;
            }
        }
        put(c);
    }
}

} // namespace

QString Decode(std::string_view bytes) {
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Qt marks what it cannot read with U+FFFD; only then is the check needed
    // (the text may hold that character itself).
    if (!text.contains(QChar(QChar::ReplacementCharacter)) || IsUtf8(bytes)) {
        return text;
    }
    return FromCp1252(bytes);
}

// Unescapes a TEXT value and makes it harmless. UTF-8 is decoded in the same
// pass; a value that is not UTF-8 is read again as Windows-1252.
QString TextValue(std::string_view raw, TextKind kind, std::string& buf) {
    QString out(static_cast<qsizetype>(raw.size()), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* w = begin;
    bool utf8 = true;
    const std::size_t n = raw.size();
    for (std::size_t i = 0; i < n && utf8;) {
        auto u = static_cast<unsigned char>(raw[i]);
        if (u < 0x80) {
            if (u == '\\' && i + 1 < n) {
                const char next = raw[i + 1];
                if (next == 'n' || next == 'N') {
                    *w++ = kind == TextKind::MultiLine ? u'\n' : u' ';
                    i += 2;
                    continue;
                }
                if (next == '\\' || next == ',' || next == ';' || next == ':' || next == '"') {
                    u = static_cast<unsigned char>(next);
                    ++i;
                }
            }
            *w++ = kAsciiHarmless[u];
            ++i;
            continue;
        }
        const std::size_t len = Utf8Length(raw, i);
        if (len == 0) {
            utf8 = false;
            break;
        }
        char32_t cp = u & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(raw[i + k]) & 0x3F);
        }
        i += len;
        if (cp >= 0x10000) {
            *w++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *w++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            *w++ = Harmless(cp);
        }
    }
    if (utf8) {
        out.truncate(w - begin);
        if (raw.substr(0, 3) == "\xEF\xBB\xBF") {
            out.remove(0, 1); // a byte order mark opening the value is dropped, as Qt does
        }
        return out;
    }
    buf.clear();
    Unescape(raw, kind, [&](char c) { buf += c; });
    out = FromCp1252(buf);
    for (QChar& c : out) {
        if (c != u'\n') {
            c = QChar(Harmless(c.unicode()));
        }
    }
    return out;
}

const QString& TextValueCache::Value(std::string_view raw, std::string& buf) {
    const auto decode = [&] {
        QString text = TextValue(raw, kind_, buf);
        return kind_ == TextKind::SingleLine ? std::move(text).trimmed() : text;
    };
    if (raw.size() > kMaxRaw) {
        uncached_ = decode();
        return uncached_;
    }
    // The slot from the length and the first and last bytes: cheap to take,
    // and values that differ mostly differ there (a number, a name).
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (!raw.empty()) {
        std::memcpy(&head, raw.data(), std::min<std::size_t>(raw.size(), 8));
    }
    if (raw.size() > 8) {
        std::memcpy(&tail, raw.data() + raw.size() - std::min<std::size_t>(raw.size() - 8, 8),
                    std::min<std::size_t>(raw.size() - 8, 8));
    }
    std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ raw.size()) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 29;
    Slot& slot = slots_[h % kSlots];
    if (!slot.used || slot.raw != raw) {
        slot.text = decode();
        slot.raw.assign(raw);
        slot.used = true;
    }
    return slot.text;
}

std::string UnfoldICalendar(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    LineReader lines(bytes);
    std::string_view line;
    while (lines.Next(line)) {
        out += line;
        if (lines.Broke()) {
            out += '\n';
        }
    }
    return out;
}

} // namespace mirvalo
