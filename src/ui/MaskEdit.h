#pragma once
// A masked edit in the program's mask notation, "99/99/9999;1;_": "9" is a place
// for an optional digit, "0" for a required one, "/" the date separator "." and
// ":" the time separator; any other character is a literal. After the first ";"
// 1 says the literals belong to the text, 0 that they do not; after the second
// comes the character shown for an empty place.
//
// Text() is what the date and time checks read: with literals kept, the whole
// mask with every empty place a blank ("  .  .    ", "  :  "); without them, the
// digits typed, nothing else.
#include <QLineEdit>
#include <string>
#include <string_view>

namespace mirvalo {

class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(const QString& mask, QWidget* parent = nullptr);

    std::string Text() const;
    // Accepts the same form Text() gives; other characters at a digit place leave it empty.
    void SetText(std::string_view text);

    // The mask's places: true where a digit goes, false for a literal.
    const std::vector<bool>& Places() const { return places_; }

private:
    std::vector<bool> places_;
    QString literals_; // the literal at each place, or a blank at a digit place
    bool saveLiterals_ = true;
    QChar blank_ = u'_';
};

// Leaving a time field: a valid time is written back in its normal form ("9:5 "
// becomes "09:05"); false, and the field as it was, for an invalid one.
bool LeaveTimeField(TMaskEdit* field);

} // namespace mirvalo
