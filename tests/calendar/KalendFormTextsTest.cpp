/*
 * Checks that the calendar's prepared texts look exactly like ordinary text output. Each case is
 * painted twice into fresh images with the same font, pen and position, once by TCalendarTexts and
 * once by drawText with the whole string, and the images must be equal.
 */
#include "calendar/KalendFormTexts.h"
#include "calendar/MonthGrid.h"
#include "dates/Helper.h"
#include "ui/Fonts.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

using namespace mirvalo;

namespace {

// The texts laid out once must put every pixel where laying out the whole text
// at the same place puts it.
TEST(CalendarTextsTest, PaintLikeTextsLaidOutOneByOne) {
    const QFont font = MakePointFont(QStringLiteral("MS Sans Serif"), 11, true);
    const TCalendarTexts texts(font);
    // Both sides of a comparison pass through here, so font, red pen, white ground and image size
    // cannot differ between them.
    const auto render = [&font](const std::function<void(QPainter&)>& draw) {
        QImage image(300, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::red);
        draw(p);
        return image;
    };
    // TextDontClip keeps a text wider than 240 or higher than 20 whole, so the rectangle fixes
    // just the starting point.
    const auto plain = [](QPainter& p, const QString& text) {
        p.drawText(QRect(7, 5, 240, 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    };
    // arg(n, 2) pads to two places with a blank: 5 becomes " 5". The prepared number must
    // therefore start its digit one blank further right.
    for (int n = 1; n <= 53; ++n) {
        EXPECT_EQ(render([&](QPainter& p) { texts.Number(p, 7, 5, n); }),
                  render([&](QPainter& p) { plain(p, QStringLiteral("%1").arg(n, 2)); }))
            << n;
    }
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(render([&](QPainter& p) { texts.Weekday(p, 7, 5, j); }), render([&](QPainter& p) {
                      plain(p, QString::fromLatin1(WeekdayAbbrev[static_cast<std::size_t>(j)].data(), 2));
                  }))
            << j;
    }
    EXPECT_EQ(render([&](QPainter& p) { texts.WeekLabel(p, 7, 5); }),
              render([&](QPainter& p) { plain(p, QStringLiteral("Wo:")); }));
    for (int month = 1; month <= 12; ++month) {
        // The years run from one to four digits and include repeated ones such as 1111, so a shift
        // that adds up from digit to digit would show in the picture.
        for (int year : {1, 999, 1111, 1583, 2026, 2111, 4199}) {
            const QString title = QString::fromStdString(MonthTitle(month)) + u' ' + QString::number(year);
            EXPECT_EQ(render([&](QPainter& p) { texts.Title(p, 7, 5, month, year); }),
                      render([&](QPainter& p) { plain(p, title); }))
                << title.toStdString();
        }
    }
}

} // namespace
