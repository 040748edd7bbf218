"""What a screen reader and a keyboard-only user get from the real program.

    /usr/bin/python3 tests/real/access.py build/mirvalo atspi_tree
    /usr/bin/python3 tests/real/access.py build/mirvalo cursor_day_list
    /usr/bin/python3 tests/real/access.py build/mirvalo cursor_week_print

atspi_tree starts a session bus and the accessibility bus of its own beside the X
server, opens the windows by keyboard and reads their accessibility tree through
pyatspi, checking roles and names from one table. The cursor flows choose days
with the calendar's day cursor (Ctrl with the arrow keys, Shift for a range) and
read the result from the window titles and the print file.
"""
import datetime
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
import windows as cal  # noqa: E402
from harness import Failure, wait_for  # noqa: E402

TODAY = datetime.date.today()
FIRST = cal.first_shown_month(TODAY)
# An appointment day in the first shown month that is not today.
D1 = TODAY.replace(day=10 if TODAY.day != 10 else 12)
WEEKDAYS = ["Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"]
MONTHS = ["Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
          "November", "Dezember"]
CURSOR_BLUE = (0, 0, 200)


def spoken(day):
    return "%s, %d. %s %d" % (WEEKDAYS[day.weekday()], day.day, MONTHS[day.month - 1], day.year)


def prepare(s, recs):
    h.write_appointments(os.path.join(s.home, "kalender.db"), recs)
    h.write_next_id(os.path.join(s.home, "next_id.db"), kal=max([r["KalId"] for r in recs] + [0]) + 1)


def appointment(kal_id, day, text, **more):
    rec = {"KalId": kal_id, "Day": day.day, "Month": day.month, "Year": day.year, "Text": text, "Owner": "anna"}
    rec.update(more)
    return rec


def start_calendar(s):
    s.start_app()
    window = s.window("^Kalender: ")
    origin = cal.paint_box_origin(s, window)
    window.activate()
    return window, origin


def cursor_to(s, frm, to):
    """Ctrl+Down/Up one day at a time, Ctrl+Right/Left a week (the grid's rows are weekdays)."""
    days = (to - frm).days
    weeks, rest = divmod(abs(days), 7)
    sign = 1 if days >= 0 else -1
    keys = (["ctrl+Right" if sign > 0 else "ctrl+Left"] * weeks +
            ["ctrl+Down" if sign > 0 else "ctrl+Up"] * rest)
    if keys:
        s.key(*keys)


def cursor_frame_at(s, origin, day):
    """The day cursor's blue frame shows around the day's box."""
    x, y = cal.day_point(origin, day, FIRST)

    def seen():
        img = s.screenshot()
        return img.count(lambda p: p == CURSOR_BLUE, x - 20, y - 18, x + 20, y + 18) > 20
    wait_for("the day cursor's frame on %s" % day, seen)


# ---- keyboard flows ----

def cursor_day_list(exe):
    with h.Session(exe) as s:
        prepare(s, [appointment(1, D1, "Zahnarzt")])
        window, origin = start_calendar(s)
        cursor_frame_at(s, origin, TODAY)  # the grid has the focus and shows where the cursor is
        cursor_to(s, TODAY, D1)
        cursor_frame_at(s, origin, D1)
        s.key("Return")
        lst = s.window(r"^Liste: Termine für %s" % re.escape("%s, %d. %s %d" % (
            WEEKDAYS[D1.weekday()], D1.day, MONTHS[D1.month - 1], D1.year)))
        assert lst.exists()
        # The plain arrows are still the month keys: the next month's calendar caption.
        window.activate()
        s.key("Right")
        nxt = FIRST + 1 if FIRST < 12 - 1 else None
        if nxt is not None:
            wait_for("the month key to move the calendar",
                     lambda: "(%02d. - %02d." % (FIRST + 1, FIRST + 2) in window.title())


def cursor_week_print(exe):
    monday = D1 - datetime.timedelta(days=D1.weekday())
    sunday = monday + datetime.timedelta(days=6)
    inside = [d for d in (monday + datetime.timedelta(days=i) for i in range(7))]
    with h.Session(exe) as s:
        print_file = os.path.join(s.home, "Druck.txt")
        with open(s.ini_path, "wb") as f:
            f.write(("[Printer]\r\nPrintFileName=%s\r\n" % print_file).encode("cp1252"))
        prepare(s, [appointment(1, inside[1], "Wochenanfang"), appointment(2, inside[5], "Wochenende"),
                    appointment(3, sunday + datetime.timedelta(days=1), "Nächste Woche")])
        window, origin = start_calendar(s)
        cursor_frame_at(s, origin, TODAY)
        cursor_to(s, TODAY, monday)
        s.key(*["ctrl+shift+Down"] * 6)
        s.key("Return")
        lst = s.window(r"^Liste: gefundene Termine im selektierten Bereich")
        lst.activate()
        cal.selected_row_y(s, lst)  # the buttons of a row are enabled once it is selected
        # The table has the focus with its first row selected: Tab goes over
        # "Neuer Termin...", "Editieren...", "Verstecken", "Löschen" to "Drucken...".
        s.key("Tab", "Tab", "Tab", "Tab", "Tab", "space")
        dialog = s.window("^Ausgabe-Auswahl$")
        assert dialog.exists()
        s.key("Return")  # "Datei" and OK are the defaults

        def printed():
            try:
                with open(print_file, "rb") as f:
                    text = f.read().decode("utf-8")
            except FileNotFoundError:
                return None
            return text if "Wochenende" in text else None
        text = wait_for("the week in the print file", printed)
        if "Wochenanfang" not in text or "Nächste Woche" in text:
            raise Failure("the print file does not hold exactly the week:\n" + text)


# ---- the accessibility tree ----

class AccessSession(h.Session):
    """A session with a session bus and the accessibility bus, which the program joins."""

    def start_x(self):
        super().start_x()
        for tool in ("dbus-daemon", "/usr/libexec/at-spi-bus-launcher"):
            if shutil.which(tool) is None:
                print("skipped: %s is not installed" % tool)
                self.stop()
                sys.exit(h.SKIP)
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=super().env())
        self.procs.append(bus)
        line = bus.stdout.readline().decode().strip()
        if not line:
            raise Failure("the session bus did not report its address")
        self.bus_address = line
        launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env(),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(launcher)
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address

    def env(self):
        e = super().env()
        for key in ("QT_ACCESSIBILITY", "NO_AT_BRIDGE"):
            e.pop(key, None)
        if getattr(self, "bus_address", None):
            e["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        e["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        return e


def nodes(acc, depth=0, limit=14):
    """Every (role, name, state set) below acc, breadth first within reason."""
    out = []
    if depth > limit:
        return out
    try:
        count = acc.childCount
    except Exception:
        return out
    for i in range(min(count, 120)):
        try:
            child = acc.getChildAtIndex(i)
            if child is None:
                continue
            out.append((child.getRoleName(), child.name or "", child))
            out.extend(nodes(child, depth + 1, limit))
        except Exception:
            continue
    return out


def app_windows(pyatspi):
    desk = pyatspi.Registry.getDesktop(0)
    for i in range(desk.childCount):
        app = desk.getChildAtIndex(i)
        if app is not None and app.name == "Mirvalo":
            return [app.getChildAtIndex(j) for j in range(app.childCount)]
    return []


def window_named(pyatspi, pattern):
    def find():
        for w in app_windows(pyatspi):
            try:
                if w is not None and re.search(pattern, w.name or ""):
                    return w
            except Exception:
                continue
        return None
    return wait_for("an accessible window named /%s/" % pattern, find)


def expect(window, role, expected, problems, label):
    """Each expected (role pattern, name pattern) must be among window's descendants."""
    if window.getRoleName() != role:
        problems.append("%s: role %r, expected %r" % (label, window.getRoleName(), role))
    seen = nodes(window)
    for want in expected:
        want_role, want_name = want[0], want[1]
        # A combo box is spoken by its value on Linux; what it is goes into its description.
        described = (lambda acc: re.fullmatch(want[2], acc.description or "")) if len(want) > 2 else (lambda acc: True)
        if not any(re.fullmatch(want_role, r) and re.fullmatch(want_name, n) and described(a) for r, n, a in seen):
            near = sorted({"%s %r" % (r, n) for r, n, _ in seen if re.fullmatch(want_role, r)})[:40]
            problems.append("%s: no %s named /%s/; the %s seen: %s" % (label, want_role, want_name, want_role, near))


def announced(pyatspi, kinds, action, want, what):
    """Runs action and waits for an event of kinds whose (type, source name) want accepts."""
    from gi.repository import GLib
    got = []

    def heard(event):
        try:
            got.append((event.type, event.source.name or ""))
        except Exception:
            pass
    pyatspi.Registry.registerEventListener(heard, *kinds)
    try:
        action()
        context = GLib.MainContext.default()

        def seen():
            while context.iteration(False):
                pass
            return any(want(t, n) for t, n in got)
        try:
            wait_for(what, seen)
        except Failure:
            raise Failure("%s; heard %s" % (what, got[-10:]))
    finally:
        pyatspi.Registry.deregisterEventListener(heard, *kinds)


def atspi_tree(exe):
    try:
        subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"], check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError):
        print("skipped: python3-pyatspi is not installed")
        sys.exit(h.SKIP)
    with AccessSession(exe) as s:
        prepare(s, [appointment(1, D1, "Zahnarzt", RemindBefore=40)])
        window, origin = start_calendar(s)
        import pyatspi  # only now: it finds the accessibility bus through the session bus
        last = min(12, FIRST + 1)
        grid = "Kalender %s bis %s %d, aktive Termine" % (MONTHS[FIRST - 1], MONTHS[last - 1], TODAY.year)
        checks = []

        def check(pattern, role, expected, label):
            checks.append((window_named(pyatspi, pattern), role, expected, label))

        check(r"^Mirvalo$", "frame", [("menu bar", ""), ("menu item", "Datenbasis"),
                                      ("push button", "neuen Kalender öffnen"), ("label", r" Heute ist .*")],
              "main window")
        check(r"^Kalender: ", "frame", [
            ("table", re.escape(grid)),
            ("table cell", re.escape(spoken(TODAY)) + ", heute, .*"),
            ("table cell", re.escape(spoken(D1)) + "(, [^,]+)*, 1 Termin"),
            ("scroll bar", ".*"),
        ], "calendar")

        # Each step of the day cursor is announced: the day's cell takes the focus.
        report(checks)
        checks.clear()
        nxt = TODAY + datetime.timedelta(days=1)
        announced(pyatspi, ["object:state-changed:focused", "focus:"], lambda: s.key("ctrl+Down"),
                  lambda t, n: n.startswith(spoken(nxt)), "the next day announced")
        cursor_to(s, nxt, D1)
        s.key("Return")
        list_title = r"^Liste: Termine für " + re.escape(spoken(D1)).replace(r"\ ", " ")
        check(list_title, "frame", [("table", list_title[1:] + ".*"), ("table cell", "Zahnarzt"),
                                    ("push button", "Neuer Termin...")], "day list")
        report(checks)
        checks.clear()

        main = s.window("^Mirvalo$")
        main.activate()
        s.key("ctrl+n")
        check(r"^Neuer Termin für ", "dialog", [("text", name) for name in (
            "Datum von", "Datum bis", "Uhrzeit von", "Uhrzeit bis", "Tage vorher", "Tage nachher",
            "Text zum Termin")] + [("radio button", "aktiv"), ("check box", "Termin verschlüsseln")],
            "appointment dialog")
        report(checks)
        checks.clear()
        s.key("Escape")
        wait_for("the appointment dialog to close", lambda: not s.windows("^Neuer Termin"))

        main.activate()
        s.key("alt+d", "o")
        check(r"^Programm-Optionen$", "dialog", [
            ("page tab", "Allgemein"),
            ("text", "Erinnerungszeitraum, Tage vorher"), ("text", "besondere Tage, Tage nachher"),
            ("password text", "Passwort für die Verschlüsselung"), ("text", "Benutzername"),
            ("text", "Anzahl Monate eines neuen Kalenders"), ("push button", "Druckdatei wählen"),
            ("check box", r"heutigen Tag im Kalender ruhig markieren \(nicht blinken\)"),
        ], "options dialog")
        report(checks)
        checks.clear()
        s.key("Escape")
        wait_for("the options dialog to close", lambda: not s.windows("^Programm-Optionen$"))

        main.activate()
        s.key("ctrl+r")
        days = (D1 - TODAY).days
        due = "heute" if days == 0 else "morgen" if days == 1 else (
            "in %d Tagen" % days if days > 1 else "überfällig, seit .*")
        check(r"^REMINDER$", "dialog", [("table", "REMINDER"), ("table cell", r".*%02d\.%02d\.%d, %s" % (
            D1.day, D1.month, D1.year, due))], "reminder")
        report(checks)
        checks.clear()
        s.key("Escape")
        wait_for("the reminder to close", lambda: not s.windows("^REMINDER$"))

        main.activate()
        s.key("alt+k")
        s.key("Return")
        check(r"^Kontakteliste$", "dialog", [("tree table|tree|table", "Kontakteliste"),
                                             ("text", "Suche nach Name, Vorname, Ort, Telefon, email"),
                                             ("combo box", "Suche nach Kategorie"), ("push button", "Suchen")],
              "contact window")
        report(checks)
        checks.clear()
        s.key("Escape")

        main.activate()
        s.key("ctrl+t")
        check(r"^Suche nach Text / Memo$", "dialog", [("text", "Suchbegriff")], "text search")
        report(checks)
        s.key("Escape")
        wait_for("the text search to close", lambda: not s.windows("^Suche nach Text / Memo$"))

        # Windows of their own that are no dialogs: a window role, not a "filler".
        main.activate()
        s.key("ctrl+g")
        check(r"^Generator für periodische Termine$", "frame", [
            ("text", "Zeitraum ab"), ("text", "Uhrzeit von"), ("text", "Erinnern, Tage vorher"),
            ("combo box", ".*", "Wochentag"), ("list", "Erzeugte Termine")], "generator")
        main.activate()
        s.key("alt+n")
        s.key("Return")
        check(r"^Notizen", "frame", [("text", "Notizen")], "notes editor")
        report(checks)
        checks.clear()

        # A change of month renames the grid.
        window.activate()
        following = min(12, FIRST + 1)
        announced(pyatspi, ["object:property-change:accessible-name"], lambda: s.key("Right"),
                  lambda t, n: n.startswith("Kalender %s" % MONTHS[following - 1]) or
                  (FIRST == 11 and n.startswith("Kalender Januar")), "the next month announced")


def report(checks):
    problems = []
    for window, role, expected, label in checks:
        expect(window, role, expected, problems, label)
    if problems:
        raise Failure("what a screen reader hears is wrong:\n  " + "\n  ".join(problems))


FLOWS = {f.__name__: f for f in (atspi_tree, cursor_day_list, cursor_week_print)}

if __name__ == "__main__":
    exe, names = sys.argv[1], sys.argv[2:] or list(FLOWS)
    for name in names:
        started = datetime.datetime.now()
        try:
            FLOWS[name](exe)
        except Failure as e:
            print("FAILED:", e)
            sys.exit(1)
        print("%s passed in %.1f s" % (name, (datetime.datetime.now() - started).total_seconds()))
