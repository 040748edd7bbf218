#pragma once
// Where a window sits on the screen. The program's windows were laid out for
// frames 8 pixels wide, placed at left -8 so the client area starts at the
// screen edge; on window managers with another frame width that would cut
// content off, so there the frame's outer edge goes to 0.
#include <QPoint>
#include <QSize>

class QWidget;

namespace mirvalo {

inline constexpr int kClassicFrameWidth = 8;

// -8 when the window's left frame is exactly 8 pixels wide, else 0.
int ScreenEdgeLeft(const QWidget* window);

// The place a window remembers (Top/Left in the settings): its frame's top left.
QPoint RememberedPlace(const QWidget* window);

// Puts the frame's top left at place and sizes the client. Before the window is
// mapped its frame is not known yet, so the window system is asked to put the
// frame there itself; a place that leaves the title bar on no screen is brought
// onto the nearest screen. Returns the place used.
QPoint RestorePlace(QWidget* window, QPoint place, QSize size);

// The place moved onto the screen area nearest to it so that the top strip of a
// window of that width (its title bar) can be seen and grabbed.
QPoint OnScreen(QPoint place, int width);

} // namespace mirvalo
