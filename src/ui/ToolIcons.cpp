/*
 * Draws the tool bar pictures with QPainter on a 32 by 32 grid, one function per picture, picked
 * by index from a table. All of them can be painted ahead on a background thread, which fills a
 * shared array of QImages. Asking for a picture first joins that thread, then takes the finished
 * image or paints it on the spot. The array has no lock: the join is what makes it readable, so
 * starting, waiting and asking belong on one thread, the GUI thread, where QPixmap is used.
 */
#include "ui/ToolIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <system_error>
#include <thread>

namespace mirvalo {

namespace {

const QColor kInk(40, 48, 64);
const QColor kBlue(52, 110, 196);
const QColor kRed(200, 48, 40);
const QColor kGreen(46, 140, 70);
const QColor kAmber(232, 160, 32);
const QColor kPaper(252, 252, 248);

QPen Pen(const QColor& c, qreal w = 2.0) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Database(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(kBlue.lighter(150));
    // Body, base and lid are painted in this order so that each covers the edge of the one before;
    // the outline is redrawn at the end.
    p.drawRect(QRectF(7, 8, 18, 17));
    p.setBrush(kBlue.lighter(130));
    p.drawEllipse(QRectF(7, 21, 18, 7));
    p.setBrush(kBlue.lighter(170));
    p.drawEllipse(QRectF(7, 4, 18, 7));
    p.setPen(Pen(kBlue.lighter(150), 2));
    p.drawLine(QPointF(8, 24), QPointF(24, 24));
    p.setPen(Pen(kInk));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: from
    // 180 over another 180 degrees is the lower half, the front rim of the base.
    p.drawArc(QRectF(7, 21, 18, 7), 180 * 16, 180 * 16);
    p.drawLine(QPointF(7, 7.5), QPointF(7, 24.5));
    p.drawLine(QPointF(25, 7.5), QPointF(25, 24.5));
}

void Statistics(QPainter& p) {
    p.setPen(Pen(kInk));
    p.drawLine(4, 28, 28, 28);
    p.drawLine(4, 4, 4, 28);
    const int heights[] = {10, 18, 13, 22};
    const QColor colors[] = {kBlue, kGreen, kAmber, kRed};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colors[i]);
        // y grows downwards, so a bar's top is 27 minus its height. The last one starts at x = 7 +
        // 16.5 = 23.5 and runs from y = 5 to 27, just above the axis at 28.
        p.drawRect(QRectF(7 + 5.5 * i, 27 - heights[i], 4, heights[i]));
    }
}

void Gear(QPainter& p) {
    p.translate(16, 16);
    p.setPen(Pen(kInk, 1.5));
    p.setBrush(QColor(150, 158, 170));
    QPainterPath path;
    for (int i = 0; i < 8; ++i) {
        // Each tooth is turned from the unrotated state; without save and restore the angles would
        // add up. The teeth reach inwards to radius 8, and the disc of radius 10 drawn later hides
        // their inner ends.
        p.save();
        p.rotate(45.0 * i);
        p.drawRect(QRectF(-3, -14, 6, 6));
        p.restore();
    }
    p.drawEllipse(QPointF(0, 0), 10, 10);
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(0, 0), 4, 4);
}

void Key(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(kAmber);
    p.drawEllipse(QRectF(3, 9, 13, 13));
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(6.5, 13, 5, 5));
    p.setPen(Pen(kInk, 3));
    p.drawLine(QPointF(16, 15.5), QPointF(29, 15.5));
    p.drawLine(QPointF(25, 15.5), QPointF(25, 21));
    p.drawLine(QPointF(21, 15.5), QPointF(21, 20));
}

void CalendarSheet(QPainter& p, const QColor& head) {
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(4, 6, 24, 22), 2, 2);
    p.setBrush(head);
    p.drawRect(QRectF(4, 6, 24, 6));
    p.setPen(Pen(kInk, 2));
    p.drawLine(10, 3, 10, 8);
    p.drawLine(22, 3, 22, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Four columns by three rows; the last cell starts at (22, 23.1) and ends at (25,
            // 25.6), inside the sheet.
            p.drawRect(QRectF(7 + 5 * c, 14.5 + 4.3 * r, 3, 2.5));
        }
    }
}

void Calendar(QPainter& p) {
    CalendarSheet(p, kRed);
}

void Plus(QPainter& p, const QPointF& c, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, 7, 7);
    p.setPen(Pen(Qt::white, 2.5));
    p.drawLine(c + QPointF(-3.5, 0), c + QPointF(3.5, 0));
    p.drawLine(c + QPointF(0, -3.5), c + QPointF(0, 3.5));
}

void Generator(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(kPaper.darker(110));
    p.drawRect(QRectF(8, 3, 18, 16));
    p.setBrush(kPaper);
    p.drawRect(QRectF(5, 7, 18, 16));
    p.setPen(Pen(kBlue, 2));
    for (int i = 0; i < 3; ++i) {
        p.drawLine(QPointF(8, 12 + 4 * i), QPointF(19, 12 + 4 * i));
    }
    p.setPen(Pen(kGreen, 2.5));
    QPainterPath arrow;
    arrow.moveTo(14, 28);
    arrow.cubicTo(20, 30, 27, 27, 27, 20);
    // Without this the paper brush still set from the front sheet would fill the area under the
    // curve.
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.setBrush(kGreen);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(23, 21), QPointF(27, 15), QPointF(31, 21)}));
}

void Magnifier(QPainter& p) {
    p.setPen(Pen(kInk, 3));
    p.setBrush(QColor(210, 230, 250));
    p.drawEllipse(QRectF(4, 4, 16, 16));
    p.setPen(Pen(kInk, 5));
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.setPen(Pen(Qt::white, 2));
    // From 100 to 170 degrees, the upper left of the lens, as a highlight.
    p.drawArc(QRectF(7, 7, 10, 10), 100 * 16, 70 * 16);
}

void Holidays(QPainter& p) {
    p.setPen(Pen(kInk, 1.5));
    p.setBrush(kRed);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart alternate between the outer and inner radius, giving five
        // points. The start at minus 90 degrees is straight up: corner 0 lies at (16, 4).
        const double r = i % 2 == 0 ? 13.0 : 5.5;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(16 + r * std::cos(a), 17 + r * std::sin(a));
    }
    p.drawPolygon(star);
}

void Bell(QPainter& p, const QColor& body) {
    p.setPen(Pen(kInk));
    p.setBrush(body);
    QPainterPath bell;
    bell.moveTo(6, 24);
    bell.cubicTo(9, 21, 8, 16, 9, 12);
    bell.cubicTo(10, 5, 22, 5, 23, 12);
    bell.cubicTo(24, 16, 23, 21, 26, 24);
    bell.closeSubpath();
    p.drawPath(bell);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(16, 26.5), 2.5, 2.5);
    p.drawLine(QPointF(16, 3), QPointF(16, 6));
}

void Reminder(QPainter& p) {
    Bell(p, kAmber);
}

void Overdue(QPainter& p) {
    Bell(p, kAmber);
    p.setPen(Pen(Qt::white, 1.5));
    p.setBrush(kRed);
    p.drawEllipse(QPointF(24, 9), 6.5, 6.5);
    p.setPen(Pen(Qt::white, 2.2));
    p.drawLine(QPointF(24, 5.5), QPointF(24, 9.5));
    // A point drawn with a round-capped pen is a dot as wide as the pen, here the dot of the
    // exclamation mark.
    p.drawPoint(QPointF(24, 12.5));
}

void ListSheet(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4, 3, 19, 26));
    p.setPen(Pen(kBlue, 2));
    for (int i = 0; i < 5; ++i) {
        p.drawLine(QPointF(8, 8 + 4.5 * i), QPointF(19, 8 + 4.5 * i));
    }
}

// Drawn upright around its own origin, then turned 45 degrees clockwise, which brings the tip from
// (0, 8) to about (18.3, 25.7), pointing down and left. It restores the painter, so it can be laid
// over any picture as the last step.
void Pencil(QPainter& p) {
    p.save();
    p.translate(24, 20);
    p.rotate(45);
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kAmber);
    p.drawRect(QRectF(-2.5, -11, 5, 14));
    p.setBrush(QColor(240, 200, 160));
    p.drawPolygon(QPolygonF({QPointF(-2.5, 3), QPointF(2.5, 3), QPointF(0, 8)}));
    p.restore();
}

void EditReminders(QPainter& p) {
    ListSheet(p);
    p.save();
    p.translate(10, 10);
    // Shrinks the pen width along with the shape. The restore below is needed before Pencil, which
    // expects the full-size grid.
    p.scale(0.55, 0.55);
    Bell(p, kAmber);
    p.restore();
    Pencil(p);
}

void EditOverdue(QPainter& p) {
    ListSheet(p);
    p.setPen(Pen(Qt::white, 1.5));
    p.setBrush(kRed);
    p.drawEllipse(QPointF(11, 11), 6, 6);
    p.setPen(Pen(Qt::white, 2.2));
    p.drawLine(QPointF(11, 7.5), QPointF(11, 11.5));
    p.drawPoint(QPointF(11, 14.5));
    Pencil(p);
}

void NewAppointment(QPainter& p) {
    CalendarSheet(p, kBlue);
    // Painted last, as the badge of radius 7 covers the lower right corner of the sheet, from (17,
    // 16) to (31, 30).
    Plus(p, QPointF(24, 23), kGreen);
}

void Contacts(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(kBlue.lighter(140));
    p.drawEllipse(QRectF(10, 3, 12, 12));
    QPainterPath body;
    body.moveTo(4, 29);
    body.cubicTo(4, 19, 10, 16, 16, 16);
    body.cubicTo(22, 16, 28, 19, 28, 29);
    body.closeSubpath();
    p.setBrush(kBlue);
    p.drawPath(body);
}

void Notes(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(QColor(255, 240, 150));
    p.drawRect(QRectF(5, 4, 20, 25));
    p.setPen(Pen(kInk.lighter(200), 1.5));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(8, 11 + 5 * i), QPointF(22, 11 + 5 * i));
    }
    p.setPen(Pen(kInk, 2));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(8 + 5 * i, 2), QPointF(8 + 5 * i, 6));
    }
    Pencil(p);
}

void CloseWindows(QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(kPaper.darker(108));
    p.drawRect(QRectF(9, 3, 20, 16));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3, 9, 20, 16));
    p.setBrush(kBlue);
    p.drawRect(QRectF(3, 9, 20, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(23, 24), 7, 7);
    p.setPen(Pen(Qt::white, 2.5));
    p.drawLine(QPointF(20, 21), QPointF(26, 27));
    p.drawLine(QPointF(26, 21), QPointF(20, 27));
}

void Info(QPainter& p) {
    p.setPen(Pen(kBlue.darker(130), 1.5));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 9.5), 2.3, 2.3);
    p.drawRoundedRect(QRectF(14, 13.5, 4, 11), 1, 1);
}

// Two arrows chasing each other round: the CalDAV sync.
void SyncArrows(QPainter& p) {
    p.setPen(Pen(kGreen, 3));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 150 * 16);
    // Each arc spans 150 degrees, which leaves two gaps of 30 degrees. The second arc and
    // arrowhead are the first ones turned by half a circle about (16, 16), so (24, 4) becomes (8,
    // 28).
    p.drawArc(QRectF(6, 6, 20, 20), 210 * 16, 150 * 16);
    p.setPen(Pen(kGreen, 1));
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({QPointF(24, 4), QPointF(27, 13), QPointF(19, 12)}));
    p.drawPolygon(QPolygonF({QPointF(8, 28), QPointF(5, 19), QPointF(13, 20)}));
}

using Painter = void (*)(QPainter&);
// The position in this table is the picture's index, so a new entry in the middle renumbers those
// after it. An array shorter than kToolImageCount would still compile and leave null pointers to
// be called.
const Painter kPainters[kToolImageCount] = {
    Database,       Statistics, Gear,     Key,          Calendar,      Generator,
    Magnifier,      Holidays,   Reminder, Overdue,      EditReminders, EditOverdue,
    NewAppointment, Contacts,   Notes,    CloseWindows, Info,          SyncArrows,
};

} // namespace

QImage PaintToolImage(int index) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before painting. An index out of
    // range gets this empty picture.
    image.fill(Qt::transparent);
    if (index >= 0 && index < kToolImageCount) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        kPainters[index](p);
    }
    return image;
}

namespace {

// Holds QImages and not QPixmaps because a QImage may be painted outside the GUI thread.
struct ImagesAhead {
    std::thread painter;
    std::array<QImage, kToolImageCount> images;
};

ImagesAhead& Ahead() {
    static ImagesAhead ahead;
    return ahead;
}

} // namespace

void StartPaintingToolImages() {
    ImagesAhead& ahead = Ahead();
    // The first test holds while a started thread has not been joined, the second once its
    // pictures are there. The order matters: images[0] is read only when no thread can be writing
    // to it.
    if (ahead.painter.joinable() || !ahead.images[0].isNull()) {
        return;
    }
    try {
        // The captured reference stays valid because ahead is static. A std::thread destroyed
        // while still joinable ends the program, so after a start WaitForToolImages or ToolImage
        // has to run before exit.
        ahead.painter = std::thread([&ahead] {
            for (int i = 0; i < kToolImageCount; ++i) {
                ahead.images[static_cast<std::size_t>(i)] = PaintToolImage(i);
            }
        });
    } catch (const std::system_error&) {
        // No thread: each picture is painted when it is asked for.
    }
}

// May be called repeatedly, or without a start: after the join the thread is no longer joinable
// and the call does nothing.
void WaitForToolImages() {
    if (Ahead().painter.joinable()) {
        Ahead().painter.join();
    }
}

QPixmap ToolImage(int index) {
    WaitForToolImages();
    const ImagesAhead& ahead = Ahead();
    if (index >= 0 && index < kToolImageCount && !ahead.images[static_cast<std::size_t>(index)].isNull()) {
        return QPixmap::fromImage(ahead.images[static_cast<std::size_t>(index)]);
    }
    // Reached when nothing was painted ahead or the index is out of range. The result is not kept,
    // so the next request paints again.
    return QPixmap::fromImage(PaintToolImage(index));
}

QIcon ToolIcon(int index) {
    return QIcon(ToolImage(index));
}

} // namespace mirvalo
