/*
 * Compares client and outer left edges; before first showing both coincide, giving 0.
 */
#include "ui/WindowPlace.h"

#include <QWidget>

namespace mirvalo {

int ScreenEdgeLeft(const QWidget* window) {
    const int frame = window->geometry().x() - window->frameGeometry().x();
    return frame == kClassicFrameWidth ? -kClassicFrameWidth : 0;
}

} // namespace mirvalo
