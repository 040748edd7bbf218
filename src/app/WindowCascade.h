#pragma once
// Where a new list, calendar or import window goes so that it hides no open one
// whole: windows of a kind already open step down and right from the last of
// them, and the first keeps the place its own rules give unless that would hide
// an open window completely.
#include <QPoint>
#include <QRect>
#include <optional>
#include <vector>

namespace mirvalo {

inline constexpr int kCascadeStep = 30; // more than a title bar, so the one below stays reachable

struct CascadeRequest {
    QRect wanted;                    // the new window at the place its own rules give
    std::vector<QRect> open;         // the open windows it must not hide, in opening order
    std::optional<QRect> lastOfKind; // the last open window of its own kind
    QRect area;                      // the screen's free area
    int step = kCascadeStep;
};

// The new window's top-left. It never lands on another's top-left nor covers one
// completely; it stays on the screen where it fits there at all.
QPoint CascadePlace(const CascadeRequest& request);

} // namespace mirvalo
