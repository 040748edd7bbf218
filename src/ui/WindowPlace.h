#pragma once
// Where a window sits at the left screen edge. The program's windows were laid out
// for frames 8 pixels wide, placed at left -8 so the client area starts at the
// screen edge; on window managers with another frame width that would cut content
// off, so there the frame's outer edge goes to 0.
class QWidget;

namespace mirvalo {

inline constexpr int kClassicFrameWidth = 8;

// -8 when the window's left frame is exactly 8 pixels wide, else 0.
int ScreenEdgeLeft(const QWidget* window);

} // namespace mirvalo
