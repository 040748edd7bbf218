/*
 * Converts text between the form the controls use and the bytes a record holds. CleanRecordText
 * filters what may be stored; MemoToRecord builds on it and then widens the line breaks, while
 * MemoFromRecord only decodes and narrows them.
 */
#include "platform/RecordText.h"

#include "platform/Cp1252.h"

namespace mirvalo {

QString CleanRecordText(const QString& text, TextLines lines) {
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(composed.size());
    // Walking whole code points lets a character outside the 16-bit range be dropped as one, not
    // as two surrogate halves.
    const std::u32string ucs = composed.toStdU32String();
    for (std::size_t i = 0; i < ucs.size(); ++i) {
        const char32_t c = ucs[i];
        if (c == U'\r' || c == U'\n' || c == 0x2028 || c == 0x2029) {
            if (c == U'\r' && i + 1 < ucs.size() && ucs[i + 1] == U'\n') {
                ++i;
            }
            out += lines == TextLines::Multi ? QChar(u'\n') : QChar(u' ');
            continue;
        }
        if (c == U'\t') {
            out += lines == TextLines::Multi ? QChar(u'\t') : QChar(u' ');
            continue;
        }
        if (c == U'|' || c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || !Cp1252Holds(c)) {
            continue;
        }
        out += QChar(static_cast<char16_t>(c));
    }
    return out;
}

std::string MemoToRecord(const QString& text) {
    std::string bytes = ToCp1252(CleanRecordText(text, TextLines::Multi));
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
        if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

QString MemoFromRecord(std::string_view bytes) {
    QString text = FromCp1252(bytes);
    // The pairs must go first: replacing single CRs before them would turn each CR LF into two
    // line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    return text;
}

} // namespace mirvalo
