"""Where things are in the program's windows, found from outside: the month
grid's fixed geometry and the screen's pixels."""
import datetime

import harness as h

BLOCK_WIDTH, BLOCK_LEFT, COLUMN_PITCH, ROW_PITCH = 245, 10, 35, 25


def first_shown_month(today, count=2):
    return min(today.month, 13 - count)


def paint_box_origin(session, window):
    """The calendar's paint box in root coordinates: it starts at the client's left
    edge below the menu bar; the top edge of the first block's second-column Monday
    box (always a day) lies 60 pixels below its top."""
    x, y, w, hgt = window.geometry()
    def find():
        img = session.screenshot()
        x0 = x + BLOCK_LEFT + 35 + COLUMN_PITCH
        for yy in range(y, y + hgt):
            if all(sum(img.pixel(xx, yy)) < 150 for xx in range(x0 + 2, x0 + 23)):
                return (x, yy - 60)
        return None
    return h.wait_for("the calendar grid to be painted", find)


def day_point(origin, date, first_month):
    """The centre of date's box in a calendar whose first block shows first_month of date's year."""
    block = date.month - first_month
    first = datetime.date(date.year, date.month, 1)
    offset = first.weekday()  # Monday = 0, as the grid's rows
    index = date.day - 1 + offset
    column, row = index // 7, index % 7
    return (origin[0] + BLOCK_LEFT + BLOCK_WIDTH * block + 35 + COLUMN_PITCH * column + 12,
            origin[1] + 60 + ROW_PITCH * row + 10)


def is_highlight(p):
    r, g, b = p
    return b > 120 and b - r > 60 and b - g > 20


def selected_row_y(session, window, timeout=h.DEFAULT_TIMEOUT):
    """The vertical middle of the highlighted (selected) row band in a list window's table."""
    x, y, w, hgt = window.geometry()
    def find():
        img = session.screenshot()
        ys = [yy for yy in range(y, y + hgt) if is_highlight(img.pixel(x + 400, yy))]
        return (ys[0] + ys[-1]) // 2 if ys else None
    return h.wait_for("a selected row in %s" % window.title(), find, timeout)
