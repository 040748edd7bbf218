#!/usr/bin/python3
"""The program's windows worked through the real window system: one flow per
thing a user does, each in its own X server. Run one by hand with
    /usr/bin/python3 tests/real/flows.py build/mirvalo drag_move_calendar
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows as cal  # noqa: E402
import harness as h  # noqa: E402
from harness import Failure, wait_for  # noqa: E402

TODAY = datetime.date.today()
FIRST = cal.first_shown_month(TODAY)
D1, D2, D3 = (TODAY.replace(day=d) for d in (10, 12, 14))
LIST_TITLE = r"^Liste: Termine für .* %d\. "


def one_off(kal_id, day, text, **more):
    rec = {"KalId": kal_id, "Day": day.day, "Month": day.month, "Year": day.year, "Text": text, "Owner": "anna"}
    rec.update(more)
    return rec


def prepare(s, recs):
    h.write_appointments(os.path.join(s.home, "kalender.db"), recs)
    h.write_next_id(os.path.join(s.home, "next_id.db"), kal=max([r["KalId"] for r in recs] + [0]) + 1)


def records(s):
    return h.read_appointments(os.path.join(s.home, "kalender.db"))


def wait_records(s, what, predicate):
    def check():
        s.check_alive()
        recs = records(s)
        return recs if predicate(recs) else None
    try:
        return wait_for(what, check)
    except Failure:
        raise Failure("%s; kalender.db holds %s" % (what, records(s)))


def start(s):
    s.start_app()
    calendar_window = s.window("^Kalender: ")
    return calendar_window, cal.paint_box_origin(s, calendar_window)


def new_appointment_dialog(s, main):
    """Ctrl+N in the main window; the appointment dialog it opens."""
    main.activate()
    s.key("ctrl+n")
    return s.window("^Neuer ")


def open_day_list(s, origin, day, place=None):
    gone = s.windows(LIST_TITLE % day.day)
    s.click(*cal.day_point(origin, day, FIRST))
    w = s.window(LIST_TITLE % day.day, gone=gone)
    if place is not None:
        s.xdo("windowmove", "--sync", w.id, *place, check=False)
        wait_for("the list window to move", lambda: abs(w.geometry()[1] - place[1]) < 60)
    return w


# ---- drag and drop ----

def drag_to_calendar(exe, copy):
    with h.Session(exe) as s:
        prepare(s, [one_off(1, D1, "Zahnarzt")])
        window, origin = start(s)
        lst = open_day_list(s, origin, D1, place=(0, 560))
        row_y = cal.selected_row_y(s, lst)
        x = lst.geometry()[0] + 300
        s.drag(x, row_y, *cal.day_point(origin, D2, FIRST), modifier="ctrl" if copy else None)
        if copy:
            recs = wait_records(s, "a copy on the target day", lambda r: len(r) == 2)
            old, new = recs
            assert (old["Day"], old["KalId"], old["Owner"]) == (D1.day, 1, "anna"), old
            assert (new["Day"], new["Month"], new["Year"], new["Text"]) == (D2.day, D2.month, D2.year, "Zahnarzt"), new
            assert new["KalId"] == 2 and new["AckDate"] == "" and new["Modifier"] == "", new
            assert new["Owner"] == h.USER and old["Modifier"] == "", recs
        else:
            recs = wait_records(s, "the appointment on the target day", lambda r: r[0]["Day"] == D2.day)
            assert len(recs) == 1 and recs[0]["KalId"] == 1 and recs[0]["Text"] == "Zahnarzt", recs
            assert recs[0]["Modifier"] == h.USER and recs[0]["Owner"] == "anna", recs
            # the source list drops the moved row: the list window survives it
            wait_for("the source list window to stay", lambda: lst.exists())


def drag_move_calendar(exe):
    drag_to_calendar(exe, copy=False)


def drag_copy_calendar(exe):
    drag_to_calendar(exe, copy=True)


def drag_to_list(exe):
    for copy in (False, True):
        with h.Session(exe) as s:
            prepare(s, [one_off(1, D1, "Zahnarzt")])
            window, origin = start(s)
            target = open_day_list(s, origin, D3, place=(445, 130))
            source = open_day_list(s, origin, D1, place=(0, 580))
            row_y = cal.selected_row_y(s, source)
            tx, ty, tw, th = target.geometry()
            s.drag(source.geometry()[0] + 300, row_y, tx + 300, ty + 150, modifier="ctrl" if copy else None)
            if copy:
                recs = wait_records(s, "a copy on the list's day", lambda r: len(r) == 2)
                assert (recs[0]["Day"], recs[0]["Modifier"]) == (D1.day, ""), recs
                assert (recs[1]["Day"], recs[1]["Owner"], recs[1]["KalId"]) == (D3.day, h.USER, 2), recs
            else:
                recs = wait_records(s, "the appointment on the list's day", lambda r: r[0]["Day"] == D3.day)
                assert len(recs) == 1 and recs[0]["KalId"] == 1 and recs[0]["Modifier"] == h.USER, recs
            # the target list shows the new row (it is selected there once clicked)
            s.click(tx + 300, ty + 40)
            cal.selected_row_y(s, target)


def drag_refused_monthly(exe):
    with h.Session(exe) as s:
        prepare(s, [{"KalId": 1, "Day": D1.day, "Text": "Miete"}])
        window, origin = start(s)
        lst = open_day_list(s, origin, D1, place=(0, 560))
        row_y = cal.selected_row_y(s, lst)
        before = s.read_bytes(os.path.join(s.home, "kalender.db"))
        s.drag(lst.geometry()[0] + 300, row_y, *cal.day_point(origin, D2, FIRST))
        # the window opened by the next click comes after the drop was decided
        open_day_list(s, origin, D3)
        if s.read_bytes(os.path.join(s.home, "kalender.db")) != before:
            raise Failure("a monthly appointment was moved: %s" % records(s))


# ---- keyboard ----

def new_by_keyboard(exe):
    with h.Session(exe) as s:
        prepare(s, [])
        s.start_app()
        new_appointment_dialog(s, s.window("^Mirvalo$"))
        s.type("Steuerberater")
        s.key("Return")
        recs = wait_records(s, "the new appointment", lambda r: len(r) == 1)
        assert recs[0]["Text"] == "Steuerberater" and recs[0]["State"] == "A", recs


def list_keyboard(exe):
    with h.Session(exe) as s:
        prepare(s, [one_off(1, D1, "Zahnarzt")])
        window, origin = start(s)
        lst = open_day_list(s, origin, D1)
        cal.selected_row_y(s, lst)
        s.key("Return")  # "Editieren..." is the default button while a row is selected
        dialog = s.window("^Termin für ")
        s.key("Escape")
        s.wait_gone(dialog)
        s.key("Tab")  # out of the table onto the first button, "Neuer Termin..."
        s.key("space")
        dialog = s.window("^Neuer Termin")
        s.key("Escape")
        s.wait_gone(dialog)
        s.key("shift+Tab")  # back into the table
        s.key("shift+F10")  # the row's popup menu, as the right button opens it
        s.key("Down", "Return")  # "Kopieren..."
        s.window("^Kopieren$")
        s.key("Return")  # once
        wait_records(s, "the copy made from the popup menu", lambda r: len(r) == 2)
        lst.activate()
        known = s.windows(".")
        s.key("Menu", "Down", "Down", "Return")  # the menu key: "Eigenschaften"
        box = s.window(".", gone=known)
        s.key("Return")
        s.wait_gone(box)
        lst.activate()
        s.key("Home", "Delete")
        recs = wait_records(s, "the appointment marked for deletion", lambda r: r[0]["State"] == "L")
        assert recs[0]["AckDate"] != "" and recs[1]["State"] == "A", recs


def appointment_dialog_tabs(exe):
    with h.Session(exe) as s:
        prepare(s, [])
        s.start_app()
        main = s.window("^Mirvalo$")
        # Shift+Tab from the text into the state group, then a stray Space there.
        dialog = new_appointment_dialog(s, main)
        s.type("Probe")
        s.key("shift+Tab", "space", "Return")
        recs = wait_records(s, "the first appointment", lambda r: len(r) == 1)
        if recs[0]["State"] != "A":
            raise Failure("a Space after Shift+Tab into the state group set the state %r" % recs[0]["State"])
        s.wait_gone(dialog)
        # Tab leaves the memo; Ctrl+Tab typed a tab in it before.
        new_appointment_dialog(s, main)
        s.type("Memo")
        s.key("Tab")
        s.type("Zeile")
        s.key("ctrl+Tab")
        s.type("eins")
        s.key("Tab")
        s.type("X")
        s.key("Return")
        recs = wait_records(s, "the second appointment", lambda r: len(r) == 2)
        memo = h.read_memo(os.path.join(s.home, "memo.db"), recs[1]["MemoId"])
        if memo != "Zeile\teins":
            raise Failure("the memo holds %r" % memo)


# ---- the contact window ----

CONTACTS = [
    {"KontId": 1, "Name": "Mustermann", "Vorname": "Erika", "Ort": "Köln", "Kategorie": "Familie"},
    {"KontId": 2, "Name": "Musterfrau", "Vorname": "Max", "Ort": "Bonn", "Kategorie": "Arbeit"},
]


def selected_row_readable(s, window):
    """The selected row is drawn in the highlight colour with its text in a contrasting one."""
    x, y, w, ht = window.geometry()
    def band():
        img = s.screenshot()
        ys = [yy for yy in range(y, y + ht) if sum(cal.is_highlight(img.pixel(xx, yy)) for xx in range(x + 30, x + 300))
              > 200]
        return (img, ys) if ys else None
    try:
        img, ys = wait_for("a selected contact row drawn in the highlight colour", band, timeout=5)
    except Failure:
        raise Failure("no selected row can be seen in the contact list")
    text = img.count(lambda p: not cal.is_highlight(p) and abs(p[0] - p[2]) < 40, x + 30, ys[0], x + 500, ys[-1] + 1)
    if text < 40:
        raise Failure("the selected contact row shows no text (%d text pixels)" % text)


def contact_window(exe):
    for mode in ("browse", "select"):
        with h.Session(exe) as s:
            prepare(s, [])
            h.write_next_id(os.path.join(s.home, "next_id.db"), kont=3)
            h.write_contacts(os.path.join(s.home, "kontakte.db"), CONTACTS)
            s.start_app()
            main = s.window("^Mirvalo$")
            main.activate()
            if mode == "browse":
                s.key("alt+k", "Return")
            else:  # from the appointment dialog's contact button
                s.key("ctrl+n")
                s.window("^Neuer ")
                s.key("alt+s")
            w = s.window("^Kontakteliste$")
            s.type("Muster")
            s.key("Return")
            selected_row_readable(s, w)


# ---- windows that remember their place ----

PLACED = [  # menu keys, window title, settings section
    (("alt+k", "Return"), "^Kontakteliste$", "kontaktliste"),
    (("alt+n", "Return"), "^Notizen", "notizen"),
]


def frame_place(s, window):
    """The frame's top left on the screen: what the user sees move."""
    out = s.run(["xprop", "-id", window.id, "_NET_FRAME_EXTENTS"])
    if "=" not in out:
        return None
    left, right, top, bottom = (int(v) for v in out.split("=", 1)[1].split(","))
    x, y = window.geometry()[:2]
    return x - left, y - top


def open_placed(s, main, keys, title):
    main.activate()
    s.key(*keys)
    return s.window(title)


def close_and_wait_ini(s, window):
    before = s.stamp(s.ini_path)
    window.activate()
    s.key("alt+F4")
    s.wait_gone(window)
    s.wait_file_written(s.ini_path, before, "the window's place in the settings file")


def place_remembered(exe):
    for keys, title, section in PLACED:
        with h.Session(exe) as s:
            prepare(s, [])
            s.start_app()
            main = s.window("^Mirvalo$")
            w = open_placed(s, main, keys, title)
            s.xdo("windowmove", "--sync", w.id, 300, 250, check=False)
            wait_for("the window to move", lambda: abs(w.geometry()[0] - 300) < 20)
            wanted = client = None
            for round in range(5):
                if round:
                    w = open_placed(s, main, keys, title)
                # the window manager may settle the frame a moment after mapping
                place = wait_for("the window's place", lambda: frame_place(s, w))
                if wanted is None:
                    wanted, client = place, w.geometry()[:2]
                elif place != wanted or w.geometry()[:2] != client:
                    raise Failure("%s opened at %s (client %s), closed at %s (client %s), round %d" % (
                        title, place, w.geometry()[:2], wanted, client, round + 1))
                close_and_wait_ini(s, w)


def place_off_screen(exe):
    for keys, title, section in PLACED:
        with h.Session(exe, ini="[%s]\r\nTop=-4000\r\nLeft=9000\r\n" % ("KontaktListe" if section == "kontaktliste"
                                                                        else "Notizen")) as s:
            prepare(s, [])
            s.start_app()
            w = open_placed(s, s.window("^Mirvalo$"), keys, title)
            x, y, wd, ht = w.geometry()
            if not (0 <= x < 1280 - 50 and 0 <= y < 1024 - 50):
                raise Failure("%s opened off the screen at %d, %d" % (title, x, y))


FLOWS = {f.__name__: f for f in (drag_move_calendar, drag_copy_calendar, drag_to_list, drag_refused_monthly,
                                 new_by_keyboard, list_keyboard, place_remembered, place_off_screen, contact_window,
                                 appointment_dialog_tabs)}

if __name__ == "__main__":
    h.main(FLOWS)
