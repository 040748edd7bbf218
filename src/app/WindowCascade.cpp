#include "app/WindowCascade.h"

#include <algorithm>

namespace mirvalo {

namespace {

bool HidesOne(const QRect& r, const std::vector<QRect>& open) {
    return std::any_of(open.begin(), open.end(),
                       [&r](const QRect& o) { return r.topLeft() == o.topLeft() || r.contains(o); });
}

} // namespace

QPoint CascadePlace(const CascadeRequest& q) {
    QRect r = q.wanted;
    if (q.lastOfKind) {
        r.moveTopLeft(q.lastOfKind->topLeft() + QPoint(q.step, q.step));
    } else if (q.open.empty() || !HidesOne(r, q.open)) {
        return q.wanted.topLeft();
    } else {
        r.moveTopLeft(q.open.back().topLeft() + QPoint(q.step, q.step));
    }
    // A window too large for the screen goes where the steps lead; one that fits
    // starts a new staircase further right when the steps would leave the screen.
    const bool fits = r.width() <= q.area.width() && r.height() <= q.area.height();
    const int top = std::clamp(q.wanted.top(), q.area.top(), std::max(q.area.top(), q.area.bottom() - r.height() + 1));
    int column = 0;
    for (int tries = 0; tries < 200; ++tries) {
        if (fits && !q.area.contains(r)) {
            ++column;
            const int left = q.area.left() + column * q.step;
            if (left + r.width() - 1 > q.area.right()) {
                break; // every column tried
            }
            r.moveTopLeft(QPoint(left, top));
        }
        if (!HidesOne(r, q.open)) {
            return r.topLeft();
        }
        r.translate(q.step, q.step);
    }
    return q.wanted.topLeft();
}

} // namespace mirvalo
