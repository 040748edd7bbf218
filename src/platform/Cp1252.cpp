#include "platform/Cp1252.h"

#include <QList>
#include <array>

namespace mirvalo {

namespace {

// Unicode code points of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t ByteToUnicode(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F) {
        return kHigh[b - 0x80];
    }
    return b;
}

char UnicodeToByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

} // namespace

bool Cp1252Holds(char32_t c) {
    return c == U'?' || UnicodeToByte(c) != '?';
}

QString FromCp1252(std::string_view bytes) {
    QString out;
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar* p = out.data();
    for (unsigned char b : bytes) {
        *p++ = QChar(ByteToUnicode(b));
    }
    return out;
}

std::string ToCp1252(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    // Straight over the UTF-16 units (no UCS-4 copy of a large text): a surrogate
    // pair, or a lone surrogate, is one character the code page cannot hold.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isSurrogate()) {
            if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
                ++i;
            }
            out.push_back('?');
        } else {
            out.push_back(UnicodeToByte(c.unicode()));
        }
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    return FromCp1252(bytes).toStdString();
}

std::string Utf8ToCp1252(std::string_view utf8) {
    return ToCp1252(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace mirvalo
