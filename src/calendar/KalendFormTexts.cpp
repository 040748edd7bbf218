/*
 * Draws the calendar's numbers, weekday names and titles from text layouts kept between repaints.
 * The drawing methods are const and fill the mutable slots on first use, so they have to run on
 * one thread at a time. A title is drawn as two layouts, month and year, so a new year costs one
 * layout rather than one for each month.
 */
#include "calendar/KalendFormTexts.h"

#include "calendar/MonthGrid.h"
#include "dates/Helper.h"

#include <QFontMetricsF>
#include <QPainter>

namespace mirvalo {

namespace {

// A text none of the prepared ones covers, laid out as it comes.
void DrawPlain(QPainter& p, int x, int y, const QString& text) {
    p.drawText(QRect(x, y, 240, 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

} // namespace

QStaticText TCalendarTexts::Prepared(const QString& text, const QFont& font) {
    QStaticText st(text);
    // Plain text is set explicitly, so Qt does not check the text for markup; prepare then does
    // the layout now instead of during the first draw.
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    st.prepare(QTransform(), font);
    return st;
}

TCalendarTexts::TCalendarTexts(const QFont& font) : font_(font) {
    monthAdvance_.fill(-1); // measured when the month's title is first drawn
}

QString TCalendarTexts::MonthName(int month) {
    return QString::fromStdString(MonthTitle(month)) + u' ';
}

void TCalendarTexts::Number(QPainter& p, int x, int y, int n) const {
    // Numbers outside 1 to 99 have no slot and are laid out on every call.
    if (n < 1 || n >= static_cast<int>(numbers_.size())) {
        DrawPlain(p, x, y, QStringLiteral("%1").arg(n, 2));
        return;
    }
    p.drawStaticText(x, y, Laid(numbers_[static_cast<std::size_t>(n)], [n] { return QStringLiteral("%1").arg(n, 2); }));
}

void TCalendarTexts::Weekday(QPainter& p, int x, int y, int weekday) const {
    const std::size_t j = static_cast<std::size_t>(weekday);
    // at() throws for a weekday outside 0 to 6, before the abbreviation table is read.
    p.drawStaticText(x, y, Laid(weekdays_.at(j), [j] { return QString::fromLatin1(WeekdayAbbrev[j].data(), 2); }));
}

void TCalendarTexts::WeekLabel(QPainter& p, int x, int y) const {
    p.drawStaticText(x, y, Laid(weekLabel_, [] { return QStringLiteral("Wo:"); }));
}

void TCalendarTexts::Title(QPainter& p, int x, int y, int month, int year) const {
    // Month 0 wraps to a huge unsigned value, so the one comparison below rejects months on both
    // sides of 1 to 12.
    const std::size_t m = static_cast<std::size_t>(month - 1);
    if (m >= months_.size()) {
        return;
    }
    if (year < 0) {
        DrawPlain(p, x, y, QStringLiteral("%1 %2").arg(QString::fromStdString(MonthTitle(month))).arg(year));
        return;
    }
    p.drawStaticText(x, y, Laid(months_[m], [month] { return MonthName(month); }));
    auto it = years_.find(year);
    if (it == years_.end()) {
        // At 64 years the whole map is emptied, which bounds its memory; the year needed now is
        // added right after.
        if (years_.size() >= 64) {
            years_.clear();
        }
        it = years_.emplace(year, Prepared(QString::number(year), font_)).first;
    }
    // Measured with the trailing blank, so the year starts one blank after the name.
    if (monthAdvance_[m] < 0) {
        monthAdvance_[m] = QFontMetricsF(font_).horizontalAdvance(MonthName(month));
    }
    p.drawStaticText(QPointF(x + monthAdvance_[m], y), it->second);
}

} // namespace mirvalo
