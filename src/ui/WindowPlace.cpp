#include "ui/WindowPlace.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>

namespace mirvalo {

namespace {

// How much of a window's top strip must lie on a screen for it to be grabbed.
constexpr int kGrabWidth = 100;
constexpr int kGrabHeight = 20;

} // namespace

int ScreenEdgeLeft(const QWidget* window) {
    const int frame = window->geometry().x() - window->frameGeometry().x();
    return frame == kClassicFrameWidth ? -kClassicFrameWidth : 0;
}

QPoint RememberedPlace(const QWidget* window) {
    return window->frameGeometry().topLeft();
}

QPoint OnScreen(QPoint place, int width) {
    const QRect strip(place, QSize(std::max(width, 1), kGrabHeight));
    QRect best;
    long long bestDistance = LLONG_MAX;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const QRect seen = area.intersected(strip);
        if (seen.width() >= std::min(kGrabWidth, strip.width()) && seen.height() >= kGrabHeight) {
            return place;
        }
        const QPoint centre = area.center() - strip.center();
        const long long distance = 1LL * centre.x() * centre.x() + 1LL * centre.y() * centre.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = area;
        }
    }
    if (best.isNull()) {
        return place;
    }
    const int x = std::clamp(place.x(), best.left(), std::max(best.left(), best.right() + 1 - std::max(width, 1)));
    const int y = std::clamp(place.y(), best.top(), std::max(best.top(), best.bottom() + 1 - kGrabHeight));
    return {x, y};
}

QPoint RestorePlace(QWidget* window, QPoint place, QSize size) {
    place = OnScreen(place, size.width());
    window->resize(size);
    window->move(place);
    // A window whose frame the window system has not drawn yet takes the place
    // as its client's: the frame is then put there by the window system itself.
    if (QWindow* handle = window->windowHandle();
        handle != nullptr && !handle->isExposed() && window->frameGeometry() == window->geometry()) {
        handle->setFramePosition(place);
    }
    return place;
}

} // namespace mirvalo
