#pragma once
// The texts of a month calendar, laid out once for the calendar's font, each the
// first time it is drawn (a new window shows only some of them). A year step
// repaints some 900 of them; laying each out again took most of the step's time
// and memory on every step.
#include <QFont>
#include <QStaticText>
#include <array>
#include <map>

class QPainter;

namespace mirvalo {

class TCalendarTexts {
public:
    explicit TCalendarTexts(const QFont& font);

    const QFont& Font() const { return font_; }
    // Each draws its text with the top left corner at (x, y) in the painter's
    // pen; the painter's font must be Font().
    // A day or week number as two characters (" 7", "53").
    void Number(QPainter& p, int x, int y, int n) const;
    // "Mo" .. "So"; weekday 0 is Monday.
    void Weekday(QPainter& p, int x, int y, int weekday) const;
    void WeekLabel(QPainter& p, int x, int y) const; // "Wo:"
    // The month's name and the year: "März 2024".
    void Title(QPainter& p, int x, int y, int month, int year) const;

private:
    static QString MonthName(int month); // with the blank before the year
    // The slot's text, laid out the first time (an empty slot has not been drawn yet).
    template <typename MakeText> const QStaticText& Laid(QStaticText& slot, MakeText makeText) const {
        if (slot.text().isEmpty()) {
            slot = Prepared(makeText(), font_);
        }
        return slot;
    }
    static QStaticText Prepared(const QString& text, const QFont& font);

    QFont font_;
    mutable std::array<QStaticText, 100> numbers_; // 0 unused
    mutable std::array<QStaticText, 7> weekdays_;
    mutable QStaticText weekLabel_;
    mutable std::array<QStaticText, 12> months_; // with the blank before the year
    mutable std::array<qreal, 12> monthAdvance_{}; // below 0: not measured yet
    // The years shown so far, each laid out as a whole (digits kern: "2111" is
    // not four "1"s side by side); kept for the next visit of the year.
    mutable std::map<int, QStaticText> years_;
};

} // namespace mirvalo
