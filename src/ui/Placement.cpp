/*
 * Positions windows from their current size, so they should have their final size before the call.
 */
#include "ui/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace mirvalo {

void CentreOver(QWidget* window, const QWidget* owner, int minTop) {
    if (owner == nullptr) {
        return;
    }
    const QWidget* top = owner->window();
    const QRect o = top->frameGeometry();
    // With the owner at left 200 and 800 wide, a window 300 wide goes to 200 + 400 - 150 = 450.
    const int left = std::max(0, o.left() + o.width() / 2 - window->width() / 2);
    const int y = std::max(minTop, o.top() + o.height() / 2 - window->height() / 2);
    window->move(left, y);
}

void CentreOnScreen(QWidget* window) {
    // Without a screen the window is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window->move(screen->availableGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

} // namespace mirvalo
