#!/usr/bin/python3
"""Where new windows open, seen on the real screen: a list opened from the start
calendar and a second one opened after it step aside, so the screen shows every
one of them. Run by hand with
    /usr/bin/python3 tests/real/placement.py build/mirvalo cascade_lists
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flows  # noqa: E402
import harness as h  # noqa: E402
from harness import Failure, wait_for  # noqa: E402

STEP = 30  # the program's cascade step


def same_share(a, b, box):
    """The share of pixels in box (x0, y0, x1, y1) that two screenshots have alike."""
    x0, y0, x1, y1 = box
    total = max(1, (x1 - x0) * (y1 - y0))
    alike = sum(1 for y in range(y0, y1) for x in range(x0, x1) if a.pixel(x, y) == b.pixel(x, y))
    return alike / total


def contains(outer, inner):
    ox, oy, ow, oh = outer
    ix, iy, iw, ih = inner
    return ox <= ix and oy <= iy and ix + iw <= ox + ow and iy + ih <= oy + oh


def stacking(s):
    out = s.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
    return [int(w, 16) for w in out.split("#", 1)[1].replace(",", " ").split()] if "#" in out else []


def still_shows(what, before, after, box):
    share = same_share(before, after, box)
    if share < 0.9:
        raise Failure("%s is covered: only %.0f%% of %s look as before" % (what, 100 * share, box))


def cascade_lists(exe):
    with h.Session(exe) as s:
        flows.prepare(s, [flows.one_off(1, flows.D1, "Zahnarzt"), flows.one_off(2, flows.D2, "Friseur")])
        calendar, origin = flows.start(s)
        cx, cy, cw, ch = calendar.geometry()
        before = s.screenshot()

        first = flows.open_day_list(s, origin, flows.D1)
        fx, fy, fw, fh = first.geometry()
        alone = s.screenshot()
        # The list came from the calendar and would have covered it: it stepped aside,
        # and the calendar's left strip (the weekday names) still shows.
        assert (fx - cx, fy - cy) == (STEP, STEP), (calendar.geometry(), first.geometry())
        still_shows("the calendar", before, alone, (cx + 2, cy + 2, fx - 2, cy + ch - 2))

        # Back to the calendar by its title bar, as a user would, for the second day.
        s.click(cx + cw // 2, cy - 8)
        wait_for("the calendar on top", lambda: stacking(s)[-1] == int(calendar.id))
        second = flows.open_day_list(s, origin, flows.D2)
        sx, sy, sw, sh = second.geometry()
        shot = s.screenshot()
        if os.environ.get("MIRVALO_REAL_KEEP"):
            shot.save_png(os.path.join(s.home, "cascade.png"))
        assert (sx - fx, sy - fy) == (STEP, STEP), (first.geometry(), second.geometry())
        assert not contains(second.geometry(), first.geometry()) and not contains(first.geometry(), second.geometry())
        assert stacking(s)[-1] == int(second.id), "the new list is not on top"
        # The first list's left strip, below the calendar and left of the second list,
        # shows what it showed when it was alone on top.
        still_shows("the first list", alone, shot, (fx + 2, cy + ch + 8, sx - 3, fy + fh - 4))
        # The second list shows its own day, not the first one's: its rows differ there.
        if same_share(alone, shot, (sx + 2, sy + 30, sx + 400, sy + 60)) > 0.98:
            raise Failure("the second list's rows look like the first list's")


FLOWS = {f.__name__: f for f in (cascade_lists,)}

if __name__ == "__main__":
    h.main(FLOWS)
