#!/usr/bin/python3
"""The CalDAV sync worked through the real window system: the account set up in
its dialog by keyboard against Radicale on 127.0.0.1, a sync, an event moved on
the server by python3-caldav (as a phone would), and the periodic sync marking
the new day in the month calendar. Run by hand with
    /usr/bin/python3 tests/real/sync_flows.py build/mirvalo caldav_account_and_periodic_sync
"""
import datetime
import os
import socket
import subprocess
import sys
import tempfile
import shutil
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows as cal  # noqa: E402
import harness as h  # noqa: E402
from harness import Failure, wait_for  # noqa: E402

warnings.filterwarnings("ignore")

TODAY = datetime.date.today()
FIRST = cal.first_shown_month(TODAY)
USER, PASSWORD = "anna", "geheim-123"
# The periodic sync's minute, shortened for the test: "every 15 minutes" is
# every 1.5 seconds.
MINUTE_MS = "100"


def free_days(n):
    """Days of this month away from today (today's number blinks)."""
    return [TODAY.replace(day=d) for d in (18, 20, 22, 24, 26) if d != TODAY.day][:n]


class Radicale:
    """Radicale on 127.0.0.1 with a free port, a folder of its own and one user."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="mirvalo-radicale-")
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        with open(os.path.join(self.dir, "users"), "w") as f:
            f.write("%s:%s\n" % (USER, PASSWORD))
        config = os.path.join(self.dir, "config")
        with open(config, "w") as f:
            f.write("[server]\nhosts = 127.0.0.1:%d\n[auth]\ntype = htpasswd\nhtpasswd_filename = %s/users\n"
                    "htpasswd_encryption = plain\n[rights]\ntype = owner_only\n[storage]\n"
                    "filesystem_folder = %s/storage\n[logging]\nlevel = error\n" % (self.port, self.dir, self.dir))
        self.proc = subprocess.Popen(["/usr/bin/radicale", "--config", config], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        wait_for("Radicale to listen", self.accepts, timeout=30)
        self.base = "http://127.0.0.1:%d/" % self.port
        import caldav
        self.client = caldav.DAVClient(url=self.base, username=USER, password=PASSWORD)
        self.client.principal().make_calendar(name="Mein Kalender", cal_id="kalender")
        self.calendar = caldav.Calendar(client=self.client, url=self.base + USER + "/kalender/")

    def accepts(self):
        if self.proc.poll() is not None:
            raise Failure("Radicale ended")
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def add(self, uid, summary, day):
        nxt = day + datetime.timedelta(days=1)
        self.calendar.save_event("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telefon//DE\r\nBEGIN:VEVENT\r\n"
                                 "UID:%s\r\nDTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:%s\r\n"
                                 "DTEND;VALUE=DATE:%s\r\nSUMMARY:%s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
                                 % (uid, day.strftime("%Y%m%d"), nxt.strftime("%Y%m%d"), summary))

    def move(self, uid, day):
        """Moves the event to day, as a phone's calendar would."""
        ev = self.calendar.event_by_uid(uid)
        comp = ev.icalendar_instance
        for sub in comp.walk("VEVENT"):
            sub["DTSTART"].dt = day
            sub["DTEND"].dt = day + datetime.timedelta(days=1)
        ev.data = comp.to_ical().decode()
        ev.save()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def records(s):
    return h.read_appointments(os.path.join(s.home, "kalender.db"))


def wait_records(s, what, predicate, timeout=h.DEFAULT_TIMEOUT):
    def check():
        s.check_alive()
        recs = records(s)
        return recs if predicate(recs) else None
    try:
        return wait_for(what, check, timeout)
    except Failure:
        raise Failure("%s; kalender.db holds %s" % (what, records(s)))


def highlighted_pixels(s, window):
    x, y, w, hgt = window.geometry()
    return s.screenshot().count(cal.is_highlight, x, y, x + w, y + hgt)


def day_marked(img, origin, day):
    """Whether day's box is filled black (a day with appointments)."""
    cx, cy = cal.day_point(origin, day, FIRST)
    dark = img.count(lambda p: sum(p) < 150, cx - 10, cy - 7, cx + 10, cy + 7)
    if os.environ.get("MIRVALO_REAL_DEBUG"):
        print("day", day, "centre", cx, cy, "dark", dark)
    return dark > 140  # of 280: a filled box shows only its white number (about 180), an empty one its frame and number (about 60)


def caldav_account_and_periodic_sync(exe):
    if not os.path.exists("/usr/bin/radicale"):
        print("skipped: radicale is not installed")
        sys.exit(h.SKIP)
    first, moved = free_days(2)
    server = Radicale()
    try:
        server.add("zahnarzt@telefon", "Zahnarzt", first)
        with h.Session(exe) as s:
            # No secret service in this session: the program keeps the password in memory.
            s.extra_env = {"MIRVALO_SYNC_MINUTE_MS": MINUTE_MS,
                           "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(s.home, "no-bus")}
            h.write_appointments(os.path.join(s.home, "kalender.db"), [])
            h.write_next_id(os.path.join(s.home, "next_id.db"))
            s.start_app()
            calendar_window = s.window("^Kalender: ")
            origin = cal.paint_box_origin(s, calendar_window)
            main = s.window("^Mirvalo$")
            main.activate()
            s.key("alt+d")
            s.key("k")  # "CalDAV-&Konto..."
            dialog = s.window("^CalDAV-Konto$")
            s.type(server.base)
            s.key("Tab")
            s.type(USER)
            s.key("Tab")
            s.type(PASSWORD)
            before = highlighted_pixels(s, dialog)
            s.key("Return")  # "Kalender suchen" is the default button until calendars are found
            # The found calendar is the list's current row, shown highlighted.
            wait_for("the calendar list", lambda: highlighted_pixels(s, dialog) > before + 1500, timeout=30)
            s.key("Return")  # now "OK"
            note = s.window("^Schlüsselbund$")
            s.key("Return")
            s.wait_gone(note)
            s.wait_gone(dialog)
            done = s.window("^CalDAV-Synchronisation$", timeout=30)  # the first sync, started by the dialog
            s.key("Return")
            s.wait_gone(done)
            recs = wait_records(s, "the server's appointment", lambda r: any(x["Text"] == "Zahnarzt" for x in r))
            assert [(x["Day"], x["Month"], x["Year"]) for x in recs] == [(first.day, first.month, first.year)], recs
            ini = h.read_ini(s.ini_path).get("caldav", {})
            assert ini.get("user") == USER and ini.get("calendar", "").endswith("/anna/kalender/"), ini
            with open(s.ini_path, "rb") as f:
                assert PASSWORD.encode() not in f.read(), "the password is in the settings file"
            wait_for("the first day marked", lambda: day_marked(s.screenshot(), origin, first))

            server.move("zahnarzt@telefon", moved)
            # Nobody touches the program: the periodic sync brings the change.
            wait_records(s, "the moved appointment",
                         lambda r: [(x["Day"], x["State"]) for x in r if x["Text"] == "Zahnarzt"] == [(moved.day, "A")],
                         timeout=60)

            def marks():
                img = s.screenshot()
                return day_marked(img, origin, moved) and not day_marked(img, origin, first)
            wait_for("the calendar to mark the new day and clear the old", marks)
            assert not s.windows("^CalDAV-Synchronisation$"), "a background sync opened a message"
    finally:
        server.stop()


FLOWS = {f.__name__: f for f in (caldav_account_and_periodic_sync,)}

if __name__ == "__main__":
    h.main(FLOWS)
