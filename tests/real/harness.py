"""The real program under a virtual X server, driven from outside.

A Session starts Xvfb on a free display (-displayfd), openbox on it and the real
mirvalo executable with a fresh program folder, then drives the program only
with XTest events (xdotool) and reads results from the database files, the
settings file and screenshots. Every wait polls with a deadline that fails the
test; everything started is stopped by process id.
"""
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

USER = "tester"  # the program's user name (owner and modifier of what it writes)
SKIP = 77  # CTest's skip return code (SKIP_RETURN_CODE)
DEFAULT_TIMEOUT = 15.0


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Polls condition() until it returns a true value; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


def require_tools():
    missing = [t for t in ("Xvfb", "openbox", "xdotool", "xwd", "xprop", "xwininfo") if shutil.which(t) is None]
    if "Xvfb" in missing:
        print("skipped: Xvfb is not installed")
        sys.exit(SKIP)
    if missing:
        raise Failure("missing tools: " + " ".join(missing) + " (scripts/install-deps installs them)")


# ---- stored files, read by their layout ----

KAL_LEN = 216


def _num(field):
    field = field.strip()
    return int(field) if field else 0


def read_appointments(path):
    """The appointment records of kalender.db as dictionaries (record 0 is the header)."""
    with open(path, "rb") as f:
        data = f.read()
    out = []
    for recno in range(1, len(data) // KAL_LEN):
        r = data[recno * KAL_LEN:(recno + 1) * KAL_LEN]
        out.append({
            "RecNo": recno,
            "Day": _num(r[0:2]), "Month": _num(r[3:5]), "Year": _num(r[6:10]),
            "Time": r[11:16].decode("cp1252"), "EndDay": _num(r[17:19]),
            "EndTime": r[28:33].decode("cp1252"),
            "RemindBefore": _num(r[34:37]), "RemindAfter": _num(r[38:41]),
            "State": r[42:43].decode("cp1252"), "Text": r[44:124].decode("cp1252").rstrip(),
            "MemoId": _num(r[125:131]), "KontId": _num(r[132:138]), "KalId": _num(r[139:145]),
            "Secret": r[146:154].decode("cp1252").strip(), "Owner": r[155:175].decode("cp1252").rstrip(),
            "AckDate": r[176:192].decode("cp1252").rstrip(), "Modifier": r[193:213].decode("cp1252").rstrip(),
        })
    return out


def read_memo(path, memo_id):
    """The memo with this id from memo.db: its live chunks in file order, CR LF restored."""
    with open(path, "rb") as f:
        data = f.read()
    text = b""
    for n in range(1, len(data) // 92):
        r = data[n * 92:(n + 1) * 92]
        if _num(r[83:89]) == memo_id:
            if r[81:82] == b"X":
                break
            text += r[0:80]
    return text.rstrip(b" ").replace(b"\x01\x01", b"\r\n").decode("cp1252")


def write_appointments(path, recs):
    """Writes a fresh kalender.db with these records (used to prepare a test's data)."""
    def field(value, width, digits=False):
        if digits:
            return ((("%0" + str(width) + "d") % value) if value else " " * width).encode()
        return value.encode("cp1252")[:width].ljust(width)
    header = b"|".join([b"TT", b"MM", b"JJJJ", b"hh:mm", b"TT", b"MM", b"JJJJ", b"hh:mm", b"VOR", b"BIS", b"S",
                        b"Text80".ljust(80), b"MEMOID", b"KONTID", b"KALID ", b"GEHEIM  ",
                        b"BESITZER".ljust(20), b"QUIT-DATUM".ljust(16), b"VERAENDERER".ljust(20)]) + b"|\r\n"
    lines = [header]
    for r in recs:
        parts = [field(r.get("Day", 0), 2, True), field(r.get("Month", 0), 2, True), field(r.get("Year", 0), 4, True),
                 field(r.get("Time", "     "), 5), field(r.get("EndDay", 0), 2, True),
                 field(r.get("EndMonth", 0), 2, True), field(r.get("EndYear", 0), 4, True),
                 field(r.get("EndTime", "     "), 5), b"%03d" % r.get("RemindBefore", 0),
                 b"%03d" % r.get("RemindAfter", 0), field(r.get("State", "A"), 1), field(r.get("Text", ""), 80),
                 b"%06d" % r.get("MemoId", 0), b"%06d" % r.get("KontId", 0), b"%06d" % r["KalId"],
                 field(r.get("Secret", ""), 8), field(r.get("Owner", ""), 20), field(r.get("AckDate", ""), 16),
                 field(r.get("Modifier", ""), 20)]
        lines.append(b"|".join(parts) + b"|\r\n")
    for line in lines:
        assert len(line) == KAL_LEN, len(line)
    with open(path, "wb") as f:
        f.write(b"".join(lines))


def write_next_id(path, memo=1, kont=1, kal=1):
    with open(path, "wb") as f:
        f.write(b"NEXT- |NEXT- |NEXT- |\r\nMEMOID|KONTID|KALID |\r\n%06d|%06d|%06d|\r\n" % (memo, kont, kal))


KONT_FIELDS = [("Name", 40), ("Vorname", 40), ("Strasse", 40), ("Plz", 6), ("Ort", 40), ("Kategorie", 40),
               ("TelePriv", 19), ("TeleBeruf", 19), ("MobilPriv", 15), ("MobilBeruf", 15), ("FaxPriv", 19),
               ("FaxBeruf", 19), ("EMail", 40), ("Site", 40), ("State", 1)]


def write_contacts(path, recs):
    """Writes a fresh kontakte.db; recs are dictionaries of the text fields plus KontId."""
    header_texts = ["Name40", "Vorname40", "Strasse40", "PLZ", "Ort40", "Kategorie40", "TelePriv19", "TeleBeruf19",
                    "MobilPriv15", "MobilBeruf15", "FaxPriv19", "FaxBeruf19", "EMail40", "Site40", "S"]
    lines = [b"|".join([t.encode().ljust(w) for t, (_, w) in zip(header_texts, KONT_FIELDS)] +
                       [b"MEMOID", b"KONTID"]) + b"|\r\n"]
    for r in recs:
        values = dict(r)
        values.setdefault("State", "A")
        lines.append(b"|".join([values.get(n, "").encode("cp1252")[:w].ljust(w) for n, w in KONT_FIELDS] +
                               [b"%06d" % r.get("MemoId", 0), b"%06d" % r["KontId"]]) + b"|\r\n")
    for line in lines:
        assert len(line) == 424, len(line)
    with open(path, "wb") as f:
        f.write(b"".join(lines))


def read_ini(path):
    """Sections -> {key: value}, names lower-cased (the program compares them without case)."""
    out, section = {}, None
    try:
        with open(path, "rb") as f:
            text = f.read().decode("cp1252", "replace")
    except FileNotFoundError:
        return out
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = out.setdefault(line[1:-1].lower(), {})
        elif "=" in line and section is not None:
            k, v = line.split("=", 1)
            section[k.strip().lower()] = v.strip()
    return out


# ---- screenshots ----

class Image:
    """A screenshot of the root window (from xwd), pixels as (r, g, b)."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, _, _, _, self.width, self.height = fields[:6]
        byte_order, bpp, self.bpl = fields[7], fields[11], fields[12]
        self.masks = fields[14:17]
        ncolors = fields[19]
        if bpp not in (24, 32) or self.bpl < bpp // 8 * self.width:
            raise Failure("screenshot layout not understood (%d bits per pixel)" % bpp)
        self.bytes = bpp // 8
        self.little = byte_order == 0
        self.pixels = data[header_size + 12 * ncolors:]

    def pixel(self, x, y):
        off = y * self.bpl + x * self.bytes
        v = int.from_bytes(self.pixels[off:off + self.bytes], "little" if self.little else "big")
        return tuple((v & m) >> (m & -m).bit_length() - 1 for m in self.masks)

    def save_png(self, path, box=None):
        """Writes the screenshot (or the box x0, y0, x1, y1 of it) as a PNG, for looking at a failure."""
        import zlib
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        raw = bytearray()
        for y in range(y0, y1):
            raw.append(0)
            for x in range(x0, x1):
                raw.extend(self.pixel(x, y))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", x1 - x0, y1 - y0, 8, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(bytes(raw), 1)) + chunk(b"IEND", b""))

    def rows_with(self, colour, x0, x1, y0, y1, tolerance=0):
        """The y values in y0..y1 whose pixels in x0..x1 contain colour."""
        ys = []
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                if all(abs(a - b) <= tolerance for a, b in zip(self.pixel(x, y), colour)):
                    ys.append(y)
                    break
        return ys

    def count(self, predicate, x0, y0, x1, y1):
        n = 0
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                if predicate(self.pixel(x, y)):
                    n += 1
        return n


# ---- the session ----

class Window:
    def __init__(self, session, wid):
        self.s, self.id = session, wid

    def geometry(self):
        """Client area position and size in root coordinates (xwininfo's; xdotool's counts the frame twice)."""
        out = self.s.run(["xwininfo", "-id", self.id])
        g = {}
        for key, name in (("Absolute upper-left X", "x"), ("Absolute upper-left Y", "y"), ("Width", "w"),
                          ("Height", "h")):
            m = re.search(r"^\s*" + key + r":\s*(-?\d+)", out, re.M)
            g[name] = int(m.group(1))
        return g["x"], g["y"], g["w"], g["h"]

    def title(self):
        return self.s.xdo("getwindowname", self.id).strip()

    def activate(self):
        self.s.xdo("windowactivate", "--sync", self.id, check=False)
        wait_for("window %s to get the focus" % self.id, lambda: self.s.active_window() == self.id, timeout=5)

    def exists(self):
        return self.id in self.s.windows(".*")


class Session:
    def __init__(self, exe, screen="1280x1024x24", ini=None):
        require_tools()
        self.exe = os.path.abspath(exe)
        self.screen = screen
        self.home = tempfile.mkdtemp(prefix="mirvalo-real-")
        self.procs = []
        self.extra_env = {}  # what a flow adds to the program's environment
        self.app = None
        self.display = None
        self.log = os.path.join(self.home, "program.log")
        if ini is not None:
            with open(self.ini_path, "wb") as f:
                f.write(ini.encode("cp1252"))

    # paths of the fresh program folder; the database lives in its "Daten" folder by default
    @property
    def ini_path(self):
        return os.path.join(self.home, "Mirvalo.ini")

    def db_path(self, name="kalender.db"):
        return os.path.join(self.data_dir, name)

    @property
    def data_dir(self):
        for sub in ("Daten", "daten", "data"):
            p = os.path.join(self.home, sub)
            if os.path.isdir(p):
                return p
        return os.path.join(self.home, "Daten")

    def env(self):
        e = dict(os.environ)
        e.update({"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "MIRVALO_HOME": self.home,
                  "LANG": "C.UTF-8", "TZ": e.get("TZ", "Europe/Berlin"), "HOME": self.home,
                  "XDG_RUNTIME_DIR": self.home, "USER": USER, "LOGNAME": USER, "QT_ACCESSIBILITY": "0", "NO_AT_BRIDGE": "1"})
        e.pop("XAUTHORITY", None)
        e.pop("SESSION_MANAGER", None)
        e.pop("DBUS_SESSION_BUS_ADDRESS", None)
        e.update(self.extra_env)
        return e

    def __enter__(self):
        try:
            self.start_x()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None:
            # what the screen showed when the flow failed, and what the program said
            self.keep = True
            try:
                self.screenshot().save_png(os.path.join(self.home, "failure.png"))
            except Exception as e:  # the failure itself matters more
                print("no failure screenshot:", e)
            out = self.output()
            if out:
                print("program output:\n" + out)
        self.stop()
        return False

    def start_x(self):
        r, wfd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", self.screen, "-dpi", "96", "-nolisten", "tcp"],
                                pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(xvfb)
        os.close(wfd)
        number = b""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([r], [], [], left)[0]:
                raise Failure("Xvfb did not report its display")
            chunk = os.read(r, 16)
            if not chunk:
                raise Failure("Xvfb ended before it reported its display")
            number += chunk
        os.close(r)
        self.display = ":" + number.decode().strip()
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        self.procs.append(wm)
        wait_for("openbox to manage the screen",
                 lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False))

    def start_app(self, *args):
        self.app_log = open(self.log, "ab")
        self.app = subprocess.Popen([self.exe, *args], env=self.env(), cwd=self.home, stdout=self.app_log,
                                    stderr=subprocess.STDOUT)
        self.procs.append(self.app)
        return self.app

    def stop_app(self, timeout=10):
        """Ends the program the way a user's close would not: it is only for tests that restart it."""
        if self.app is not None and self.app.poll() is None:
            self.app.terminate()
            try:
                self.app.wait(timeout)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait()

    def wait_app_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []
        if os.environ.get("MIRVALO_REAL_KEEP") or getattr(self, "keep", False):
            print("kept program folder", self.home)
        else:
            shutil.rmtree(self.home, ignore_errors=True)

    # ---- X helpers ----

    def run(self, argv, check=True):
        res = subprocess.run(argv, env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if check and res.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(argv), res.stderr.decode(errors="replace")))
        return res.stdout.decode(errors="replace")

    def xdo(self, *args, check=True):
        return self.run(["xdotool", *map(str, args)], check=check)

    def windows(self, title_regex):
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", title_regex], check=False)
        return [w for w in out.split()]

    def window(self, title_regex, timeout=DEFAULT_TIMEOUT, gone=()):
        """Waits for a visible window whose title matches; returns the newest one."""
        self.check_alive()

        def find():
            self.check_alive()
            ids = [w for w in self.windows(title_regex) if w not in gone]
            return ids[-1] if ids else None
        return Window(self, wait_for("a window titled /%s/" % title_regex, find, timeout))

    def wait_gone(self, window, timeout=DEFAULT_TIMEOUT):
        wait_for("window %s to close" % window.id, lambda: window.id not in self.windows(".*"), timeout)

    def check_alive(self):
        if self.app is not None and self.app.poll() is not None:
            raise Failure("the program ended with code %s; its output:\n%s" % (self.app.returncode, self.output()))

    def output(self):
        try:
            with open(self.log, "rb") as f:
                return f.read().decode(errors="replace")
        except FileNotFoundError:
            return ""

    def active_window(self):
        return self.xdo("getactivewindow", check=False).strip()

    def focus(self, window):
        window.activate()

    def key(self, *keys):
        self.xdo("key", "--delay", "30", *keys)

    def type(self, text):
        self.xdo("type", "--delay", "20", text)

    def move(self, x, y):
        self.xdo("mousemove", "--sync", int(x), int(y))

    def click(self, x, y, button=1):
        self.move(x, y)
        self.xdo("click", button)

    def drag(self, x0, y0, x1, y1, modifier=None, steps=12, pause=None):
        """Press at (x0, y0), move in steps to (x1, y1), release; the modifier key is held throughout."""
        self.move(x0, y0)
        if modifier:
            self.xdo("keydown", modifier)
        self.xdo("mousedown", 1)
        try:
            for i in range(1, steps + 1):
                self.move(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
                if pause:
                    pause(i)
            # a last nudge at the target so the drop position gets a move event of its own
            self.move(x1 + 1, y1)
            self.move(x1, y1)
        finally:
            self.xdo("mouseup", 1)
            if modifier:
                self.xdo("keyup", modifier)

    def screenshot(self):
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env(), stdout=subprocess.PIPE,
                              check=True, timeout=30).stdout
        return Image(data)

    # ---- files ----

    def wait_file_change(self, path, before, what, timeout=DEFAULT_TIMEOUT):
        """Waits until path's content differs from before (bytes or None for a missing file)."""
        def changed():
            self.check_alive()
            try:
                with open(path, "rb") as f:
                    now = f.read()
            except FileNotFoundError:
                now = None
            return now if now != before else None
        return wait_for(what, changed, timeout)

    @staticmethod
    def stamp(path):
        """Inode, modification time and size: changes with every write, also of the same content."""
        try:
            st = os.stat(path)
        except FileNotFoundError:
            return None
        return st.st_ino, st.st_mtime_ns, st.st_size

    def wait_file_written(self, path, before, what, timeout=DEFAULT_TIMEOUT):
        """Waits until path was written since stamp(path) gave before."""
        def written():
            self.check_alive()
            return self.stamp(path) != before
        wait_for(what, written, timeout)

    def read_bytes(self, path):
        try:
            with open(path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None


def main(flows):
    """Runs the flow named on the command line: harness.main({"name": function(exe)})."""
    if len(sys.argv) != 3 or sys.argv[2] not in flows:
        print("usage: %s MIRVALO_EXECUTABLE FLOW  (flows: %s)" % (sys.argv[0], ", ".join(sorted(flows))))
        sys.exit(2)
    require_tools()
    start = time.monotonic()
    try:
        flows[sys.argv[2]](sys.argv[1])
    except (Failure, AssertionError) as e:
        print("FAILED:", repr(e))
        sys.exit(1)
    print("passed in %.1f s" % (time.monotonic() - start))
