/*
 * Lays out the calendar's fixed texts once for one font, so that painting merely places them. The
 * constructor fills the tables of numbers, weekdays and months, and the drawing methods pick from
 * them by index. Year texts join a small cache when a title first needs them. Values outside the
 * tables are laid out afresh on each draw.
 */
#include "calendar/KalendFormTexts.h"

#include "calendar/MonthGrid.h"
#include "dates/Helper.h"

#include <QFontMetricsF>
#include <QPainter>

namespace mirvalo {

namespace {

QStaticText Prepared(const QString& text, const QFont& font) {
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    st.prepare(QTransform(), font);
    return st;
}

// A text none of the prepared ones covers, laid out as it comes.
void DrawPlain(QPainter& p, int x, int y, const QString& text) {
    p.drawText(QRect(x, y, 240, 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

} // namespace

TCalendarTexts::TCalendarTexts(const QFont& font) : font_(font) {
    const QFontMetricsF metrics(font_);
    // Slot 0 stays empty. The field width of 2 pads with a blank, so 7 becomes " 7" and lines up
    // with "17".
    for (int n = 1; n < static_cast<int>(numbers_.size()); ++n) {
        numbers_[static_cast<std::size_t>(n)] = Prepared(QStringLiteral("%1").arg(n, 2), font_);
    }
    for (std::size_t j = 0; j < weekdays_.size(); ++j) {
        weekdays_[j] = Prepared(QString::fromLatin1(WeekdayAbbrev[j].data(), 2), font_);
    }
    weekLabel_ = Prepared(QStringLiteral("Wo:"), font_);
    for (std::size_t m = 0; m < months_.size(); ++m) {
        // The trailing blank is part of the measured name, so monthAdvance_ already holds the gap
        // before the year.
        const QString name = QString::fromStdString(MonthTitle(static_cast<int>(m) + 1)) + u' ';
        months_[m] = Prepared(name, font_);
        monthAdvance_[m] = metrics.horizontalAdvance(name);
    }
}

void TCalendarTexts::Number(QPainter& p, int x, int y, int n) const {
    if (n < 1 || n >= static_cast<int>(numbers_.size())) {
        DrawPlain(p, x, y, QStringLiteral("%1").arg(n, 2));
        return;
    }
    p.drawStaticText(x, y, numbers_[static_cast<std::size_t>(n)]);
}

void TCalendarTexts::Weekday(QPainter& p, int x, int y, int weekday) const {
    p.drawStaticText(x, y, weekdays_.at(static_cast<std::size_t>(weekday)));
}

void TCalendarTexts::WeekLabel(QPainter& p, int x, int y) const {
    p.drawStaticText(x, y, weekLabel_);
}

void TCalendarTexts::Title(QPainter& p, int x, int y, int month, int year) const {
    // Month 0 wraps to a huge unsigned value, so the one comparison below rejects both 0 and 13.
    const std::size_t m = static_cast<std::size_t>(month - 1);
    if (m >= months_.size()) {
        return;
    }
    if (year < 0) {
        DrawPlain(p, x, y, QStringLiteral("%1 %2").arg(QString::fromStdString(MonthTitle(month))).arg(year));
        return;
    }
    p.drawStaticText(x, y, months_[m]);
    auto it = years_.find(year);
    if (it == years_.end()) {
        // Bounds the cache: the 65th different year empties it first. The iterator is assigned
        // anew afterwards, so clearing does no harm to it.
        if (years_.size() >= 64) {
            years_.clear();
        }
        it = years_.emplace(year, Prepared(QString::number(year), font_)).first;
    }
    p.drawStaticText(QPointF(x + monthAdvance_[m], y), it->second);
}

} // namespace mirvalo
