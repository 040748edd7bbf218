/*
 * Translates the program's mask into a Qt input mask and keeps its own table of places beside it.
 * The constructor fills places_ and literals_ with one entry per mask character, and Text and
 * SetText walk them by index to convert between the shown text and the program's form.
 * LeaveTimeField joins the two around CheckTime.
 */
#include "ui/MaskEdit.h"

#include "dates/Helper.h"

namespace mirvalo {

TMaskEdit::TMaskEdit(const QString& mask, QWidget* parent) : QLineEdit(parent) {
    const QStringList parts = mask.split(u';');
    const QString body = parts.value(0);
    // Only an explicit "0" drops the literals; a mask without this part keeps them.
    saveLiterals_ = parts.value(1, QStringLiteral("1")) != u"0";
    if (parts.size() > 2 && !parts[2].isEmpty()) {
        blank_ = parts[2].at(0);
    }
    QString qtMask;
    for (QChar c : body) {
        if (c == u'9' || c == u'0') {
            // Qt's "0" is an optional digit and its "9" a required one: the other way round.
            qtMask += c == u'9' ? u'0' : u'9';
            places_.push_back(true);
            literals_ += u' ';
            continue;
        }
        const QChar literal = c == u'/' ? QChar(u'.') : c;
        // These characters have a meaning in a Qt mask, so a literal one needs a backslash. The
        // backslash gets no entry in places_, as it takes no column on screen.
        if (QStringLiteral("AaNnXx9D0d#HhBb><!^[]{}\\").contains(literal)) {
            qtMask += u'\\';
        }
        qtMask += literal;
        places_.push_back(false);
        literals_ += literal;
    }
    // "99/99/9999;1;_" becomes "00.00.0000;_".
    setInputMask(qtMask + u';' + blank_);
}

std::string TMaskEdit::Text() const {
    // displayText keeps the blank characters, so column i matches places_[i]. In a "99:99;1;_"
    // field, "9_:5_" gives "9 :5 "; with ";0" it gives "95".
    const QString shown = displayText();
    std::string out;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const QChar c = static_cast<qsizetype>(i) < shown.size() ? shown.at(static_cast<qsizetype>(i)) : blank_;
        if (places_[i]) {
            if (c.isDigit()) {
                out += static_cast<char>(c.unicode());
            } else if (saveLiterals_) {
                out += ' ';
            }
        } else if (saveLiterals_) {
            out += static_cast<char>(literals_.at(static_cast<qsizetype>(i)).unicode());
        }
    }
    return out;
}

void TMaskEdit::SetText(std::string_view text) {
    QString shown;
    std::size_t next = 0; // without literals the digits fill the places from the left
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (!places_[i]) {
            shown += literals_.at(static_cast<qsizetype>(i));
            continue;
        }
        char c = ' ';
        // With literals, text is read by column, so it must line up with the mask; a short text
        // leaves the remaining places empty.
        if (saveLiterals_) {
            c = i < text.size() ? text[i] : ' ';
        } else {
            while (next < text.size() && (text[next] < '0' || text[next] > '9')) {
                ++next;
            }
            c = next < text.size() ? text[next++] : ' ';
        }
        shown += c >= '0' && c <= '9' ? QChar(c) : blank_;
    }
    setText(shown);
}

// The bool result suits the check that ExitGuard expects.
bool LeaveTimeField(TMaskEdit* field) {
    std::string time;
    if (!CheckTime(field->Text(), time)) {
        return false;
    }
    field->SetText(time);
    return true;
}

} // namespace mirvalo
