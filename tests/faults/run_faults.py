#!/usr/bin/python3
"""Kills the real mirvalo in the middle of its long commands and checks that no
database is ever lost or mixed.

Each trial makes a database (through tests/faults/FaultFixture), runs the real
program on it with a script (MIRVALO_AUTOPILOT, the program's documented
scripted run: it answers the dialog seam and triggers the menu commands through
their actions) and interrupts it: kill -9 at a random moment, kill -9 at the
N-th call of a chosen system call (strace inject), ENOSPC from the N-th write to
a file on (a preloaded shim: the event loop's own writes must go through), a
small tmpfs that fills up, or a second instance that reorganises the same
database at the same time. The commands: reorganisation, import, "Neu anlegen",
re-enciphering, the settings save, the generator storing a series of thousands
of appointments, the notes editor's save, and taking back the newest automatic
copy for a kalender.db whose last record is torn. Then the checker (dbcheck.py,
which reads the files by their layout alone) checks the four files, the program
is started once more (it finishes or rolls back an interrupted rebuild and says
so), and the files are checked again: every database must be whole and hold
either the old content or the new (for the generator: the old records and a
prefix of the series; for the notes: Notizen.db the old or the new notes), and
the stored password must be the one the appointments carry.

The short form runs in `make test`; MIRVALO_FAULTS_FULL=1 runs the full counts.
The last line is "N passed, M failed".
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import datetime

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dbcheck  # noqa: E402

ARGS = None
STRACE = shutil.which("strace")
COMMANDS = ["reorganise", "import", "empty", "reencipher", "settings", "generator", "notes", "restore"]
# The generator's series: one appointment a day from tomorrow on, each stored on
# its own (crash-safe), so a killed series leaves a prefix of it.
SERIES_TEXT = b"Fehlerprobe-Serie"
OLD_NOTES = "alte Notizen\nzweite Zeile\n"


class Trial:
    def __init__(self, command, mode, seed):
        self.command, self.mode, self.seed = command, mode, seed
        self.rng = random.Random(seed)
        self.root = tempfile.mkdtemp(prefix="mirvalo-fault-")
        # The settings and the database on one disk (a small tmpfs in the full-disk trials).
        self.disk = os.path.join(self.root, "disk") + "/"
        self.home = self.disk + "home/"
        self.db = self.disk + "db/"
        self.exp = os.path.join(self.root, "exp") + "/"
        self.mounted = False
        self.note = ""

    def cleanup(self):
        if self.mounted:
            subprocess.run(["umount", "-l", self.disk], check=False)
        shutil.rmtree(self.root, ignore_errors=True)

    # ---- setting up ---------------------------------------------------------
    def fixture(self, *args):
        subprocess.run([ARGS.fixture] + [str(a) for a in args], check=True, stdout=subprocess.PIPE)

    def write_ini(self, home, password=""):
        os.makedirs(home, exist_ok=True)
        stored = ""
        if password:
            stored = subprocess.run([ARGS.fixture, "stored-password", password], check=True,
                                    stdout=subprocess.PIPE, text=True).stdout.strip()
        with open(os.path.join(home, "Mirvalo.ini"), "w") as f:
            f.write("[Defaults]\ndb_path=%s\nstart_kalender=0\nstart_reminder=0\n"
                    "[Safety]\nSave_Path=%sDB_SAVE/\nPasswd=%s\n" % (self.db, home, stored))

    def setup(self, free_share=None):
        os.makedirs(self.disk)
        if free_share is not None:
            r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16m", "tmpfs", self.disk], stderr=subprocess.PIPE)
            if r.returncode != 0:
                return False
            self.mounted = True
        os.makedirs(self.db)
        count = ARGS.records
        self.password = "alt" if self.command == "reencipher" else ""
        self.fixture("make-db", self.db, count, self.seed, self.password)
        self.write_ini(self.home, self.password)
        problems, old = dbcheck.read(self.db)
        assert not problems, problems
        if self.command == "notes":
            with open(self.home + "Notizen.db", "wb") as f:
                f.write(OLD_NOTES.replace("\n", "\r\n").encode("utf-8"))
            with open(os.path.join(self.root, "notes.txt"), "w", encoding="utf-8") as f:
                f.write(ARGS.notes_text)
        self.cv_old = self.check_value("alt")
        self.cv_new = self.check_value("neu")
        blind = self.command == "reencipher"
        self.old_sig = dbcheck.signature(old, blind_secret=blind)
        # Beside a second program that reorganises, the reorganised forms count too.
        self.others = {"old, reorganised": dbcheck.signature(old, live_only=True)}
        if self.command == "reorganise":
            self.new_sig = dbcheck.signature(old, live_only=True)
        elif self.command == "empty":
            self.new_sig = ((), ())
        elif self.command == "import":
            other = os.path.join(self.root, "other") + "/"
            os.makedirs(other)
            os.makedirs(self.exp)
            self.fixture("make-db", other, count // 2, self.seed + 100000)
            self.fixture("export", other, self.exp)
            _, odb = dbcheck.read(other)
            self.new_sig = dbcheck.signature(odb)
            self.others["new, reorganised"] = dbcheck.signature(odb, live_only=True)
            shutil.rmtree(other)
        elif self.command == "restore":
            # The newest automatic copy is another database; kalender.db's last record is torn.
            other = os.path.join(self.root, "other") + "/"
            os.makedirs(other)
            self.fixture("make-db", other, count // 2, self.seed + 100000)
            _, odb = dbcheck.read(other)
            self.new_sig = dbcheck.signature(odb)
            os.makedirs(self.home + "DB_SAVE")
            for name in ("kalender.db", "memo.db", "kontakte.db", "next_id.db"):
                shutil.copyfile(other + name, self.home + "DB_SAVE/" + name + "_261201120000")
            shutil.rmtree(other)
            with open(self.db + "kalender.db", "rb+") as f:
                whole = f.read()
                f.write(whole[dbcheck.KAL_LEN:dbcheck.KAL_LEN + 100])
        elif self.command == "reencipher":
            kal = sorted(b[:51] + self.cv_new + b[59:] if b[51:59] == self.cv_old else b for b in self.old_sig[0])
            self.new_sig = (tuple(kal), self.old_sig[1])
        else:
            self.new_sig = self.old_sig
        if free_share is not None:
            # Last, once everything is in place: the disk is filled up to a free
            # space of a share of the database's size.
            size = sum(os.path.getsize(self.db + n) for n in os.listdir(self.db))
            st = os.statvfs(self.disk)
            keep = int(size * free_share)
            filler = st.f_bavail * st.f_frsize - keep
            with open(self.disk + "filler", "wb") as f:
                while filler > 0:
                    n = min(filler, 1 << 20)
                    f.write(b"\0" * n)
                    filler -= n
            self.note = "tmpfs with %d KiB free for a database of %d KiB" % (keep // 1024, size // 1024)
        return True

    def check_value(self, password):
        out = subprocess.run([ARGS.fixture, "check-value", password], check=True, stdout=subprocess.PIPE).stdout
        return out.rstrip(b"\n")

    def series_dates(self):
        day = datetime.date.today() + datetime.timedelta(days=1)
        return [day + datetime.timedelta(days=i) for i in range(ARGS.series)]

    def script(self):
        lines = []
        if self.password:
            lines += ["fill PWDForm MaskEdit1 %s" % self.password, "click PWDForm BitBtnOK"]
        if self.command == "restore":
            lines += ["answer 6", "answer 1"]  # at start: "Sicherung zurückholen", then its message
        if self.command == "reorganise":
            lines += ["menu MenuReorganisierenClick", "answer 1", "answer 7"]
        elif self.command == "import":
            lines += ["menu MenuDBImportClick", "answer 1", "folder %s" % self.exp]
        elif self.command == "empty":
            lines += ["menu MenuDBneuClick", "answer 1", "answer 1"]
        elif self.command == "reencipher":
            lines += ["menu MenuOptionenClick", "fill OptionsForm EditPasswd neu", "click OptionsForm BitBtnOK",
                      "fill PWDForm MaskEdit2 neu", "click PWDForm BitBtnOK", "answer 6"]
        elif self.command == "settings":
            lines += ["menu MenuOptionenClick", "click OptionsForm BitBtnOK"]
        if self.command in ("reencipher", "settings"):
            # A settings file that cannot be written keeps the options open (with
            # the error said): the user gives up with "Abbrechen".
            lines.append("click OptionsForm BitBtnAbbrechen")
        elif self.command == "generator":
            dates = self.series_dates()
            lines += ["menu MenuOpenTermingeneratorClick",
                      "set GeneratorForm MaskEditAb %s" % dates[0].strftime("%d.%m.%Y"),
                      "set GeneratorForm MaskEditBis %s" % dates[-1].strftime("%d.%m.%Y"),
                      "set GeneratorForm PageControl 1", "set GeneratorForm MaskEditAlleTage 1",
                      "set GeneratorForm EditText %s" % SERIES_TEXT.decode(),
                      "press GeneratorForm BitBtnCreate", "press GeneratorForm BitBtnOK"]
        elif self.command == "notes":
            lines += ["menu MenuNotizenClick", "set NotizenForm Memo @%s" % os.path.join(self.root, "notes.txt"),
                      "press NotizenForm ToolButtonSave"]
        lines.append("quit")
        if self.command == "notes":
            lines.append("answer 6")  # notes that could not be saved: "Ja: Verwerfen" at the close
        return lines

    # ---- running ----------------------------------------------------------
    def start(self, lines, home=None, log="run.log", prefix=(), env_extra=None):
        home = home or self.home
        script = os.path.join(self.root, log + ".script")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        open(os.path.join(self.root, log), "a").close()  # there before the program starts (the shim spares it)
        env = dict(os.environ, MIRVALO_HOME=home, MIRVALO_AUTOPILOT=script,
                   MIRVALO_AUTOPILOT_LOG=os.path.join(self.root, log), QT_QPA_PLATFORM="offscreen")
        env.update(env_extra or {})
        return subprocess.Popen(list(prefix) + [ARGS.mirvalo], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)

    def wait(self, proc, limit=120):
        try:
            return proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            self.note += " hung"
            return None

    def log(self, name="run.log"):
        try:
            with open(os.path.join(self.root, name), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    # ---- judging ----------------------------------------------------------
    def classify(self):
        problems, db = dbcheck.read(self.db)
        problems += dbcheck.check(db) if not problems else []
        if problems:
            return "broken: " + "; ".join(problems[:3])
        if self.command == "generator":
            return self.classify_series(db)
        if self.command == "notes":
            return self.classify_notes(db)
        sig = dbcheck.signature(db, blind_secret=self.command == "reencipher")
        if sig == self.old_sig:
            return "old"
        if sig == self.new_sig:
            return "new"
        if self.mode == "second":
            for name, other in self.others.items():
                if sig == other:
                    return name
        return "mixed (%d/%d appointments, %d/%d contacts)" % (len(sig[0]), len(self.old_sig[0]), len(sig[1]),
                                                              len(self.old_sig[1]))

    def classify_series(self, db):
        """The old records unchanged, and of the series a prefix, each once."""
        series = [r for r in db["kal"] if r["raw"][44:44 + len(SERIES_TEXT)] == SERIES_TEXT]
        rest = dict(db, kal=[r for r in db["kal"] if r not in series])
        if dbcheck.signature(rest) != self.old_sig:
            return "mixed (the records before the series changed)"
        got = sorted(datetime.date(int(r["raw"][6:10]), int(r["raw"][3:5]), int(r["raw"][0:2])) for r in series)
        want = self.series_dates()
        if got != want[:len(got)]:
            return "mixed (the series stored is no prefix: %d appointments)" % len(got)
        if not got:
            return "old"
        return "new" if len(got) == len(want) else "old + series prefix"

    def classify_notes(self, db):
        """The database untouched, Notizen.db the old or the new notes."""
        if dbcheck.signature(db) != self.old_sig:
            return "mixed (the database changed)"
        try:
            with open(self.home + "Notizen.db", "rb") as f:
                notes = f.read()
        except OSError:
            return "broken: Notizen.db is missing"
        if notes == OLD_NOTES.replace("\n", "\r\n").encode("utf-8"):
            return "old"
        if notes == ARGS.notes_text.replace("\n", "\r\n").encode("utf-8"):
            return "new"
        return "mixed (Notizen.db of %d bytes is neither the old nor the new notes)" % len(notes)

    def stored_password(self):
        return subprocess.run([ARGS.fixture, "read-password", os.path.join(self.home, "Mirvalo.ini")],
                              stdout=subprocess.PIPE, text=True).stdout.strip()

    def judge(self):
        """None when everything holds, else what is wrong."""
        if "hung" in self.note:
            return "the program did not end"
        # A rebuild folder without its intent file had not begun (or had ended):
        # the next start tidies it up without a word.
        pending = os.path.exists(self.db + ".mirvalo-umbau/umbau.txt")
        leftover = os.path.exists(self.db + ".mirvalo-umbau")
        torn = False
        if not leftover:
            state = self.classify()
            # A kill in the middle of an append's write may leave its record torn:
            # the next start must say so, and its repair keep every whole record.
            torn = state.startswith("broken") and dbcheck.only_torn(self.db)
            if state.startswith(("broken", "mixed")) and not torn:
                return "after the kill: " + state
        # The next start finishes or rolls back, and says so. A file still torn
        # (a restore killed before its switch) is repaired there.
        answers = ["answer 4", "answer 1"] if torn or self.command == "restore" else []
        if answers and os.path.exists(self.disk + "filler"):
            os.remove(self.disk + "filler")  # a repair needs room: the user frees some first
        proc = self.start(answers + ["click PWDForm BitBtnKeinPwd", "quit"], log="next.log")
        if self.wait(proc, 60) != 0:
            return "the next start failed"
        if torn and "unvollständig" not in self.log("next.log"):
            return "a torn last record was not reported at the next start"
        if os.path.exists(self.db + ".mirvalo-umbau"):
            return "the next start left the rebuild folder"
        told = "zu Ende geführt" in self.log("next.log") or "zurückgenommen" in self.log("next.log")
        if pending and not told:
            return "an interrupted rebuild was mended without a word"
        state = self.classify()
        if state.startswith(("broken", "mixed")):
            return "after the next start: " + state
        self.outcome = state + (" (mended)" if pending else "") + (" (torn record repaired)" if torn else "")
        if any(caption in "\n" + self.log() for caption in ("\nFehler\t", "\nTermine übernehmen\t", "\nNotizen\t")):
            self.outcome += " (failure reported)"
        if self.command == "reencipher":
            pw = self.stored_password()
            if (state, pw) not in (("old", "alt"), ("new", "neu"), ("old", "neu")):
                return "stored password %r with the %s appointments" % (pw, state)
            if state == "old" and pw == "neu":
                # Killed after the options stored the new password but before the
                # re-enciphering began: as if the user had answered "Nein".
                self.outcome += " (before re-enciphering)"
        if self.command in ("settings", "notes"):
            with open(os.path.join(self.home, "Mirvalo.ini"), encoding="utf-8") as f:
                ini = f.read()
            if "db_path=%s" % self.db not in ini or "Save_Path=" not in ini:
                return "the settings file lost keys: %r" % ini[:200]
        return None


def calibrate(command):
    """How long the command takes without a fault and how many writes to files it
    makes, and that it does what it should."""
    t = Trial(command, "calibrate", 1)
    try:
        t.setup()
        start = time.monotonic()
        counted = os.path.join(t.root, "writes")
        rc = t.wait(t.start(t.script(), env_extra={"LD_PRELOAD": ARGS.shim, "MIRVALO_WRITE_COUNT": counted}))
        elapsed = time.monotonic() - start
        with open(counted) as f:
            WRITES[command] = int(f.read())
        state = t.classify()
        want = "old" if command == "settings" else "new"
        if rc != 0 or state != want:
            raise SystemExit("calibration of %s failed: rc=%s state=%s log=%s" % (command, rc, state, t.log()))
        return elapsed
    finally:
        t.cleanup()


WRITES = {}  # writes to files of each command's run, from the calibration

SYSCALLS = [("rename", 40), ("renameat2", 10), ("fsync", 60), ("fdatasync", 60), ("unlink", 30), ("mkdir", 6),
            ("pwrite64", 600), ("write", 600), ("openat", 200)]


def run_trial(command, mode, seed, duration):
    t = Trial(command, mode, seed)
    try:
        if mode == "tmpfs":
            if not t.setup(free_share=t.rng.uniform(0.0, 1.6)):
                return (command, mode, "skipped", "mount not permitted")
        else:
            t.setup()
        lines = t.script()
        if mode == "random":
            proc = t.start(lines)
            delay = t.rng.uniform(0.0, duration * 1.1)
            try:
                proc.wait(timeout=delay)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            t.note = "killed after %.2f s" % delay
        elif mode == "syscall":
            name, most = t.rng.choice(SYSCALLS)
            n = t.rng.randint(1, most)
            inject = ["-e", "trace=%s" % name, "-e", "inject=%s:signal=KILL:when=%d" % (name, n)]
            t.note = "kill at %s #%d" % (name, n)
            t.wait(t.start(lines, prefix=[STRACE, "-f", "-qq", "-o", "/dev/null"] + inject))
        elif mode == "enospc":
            n = t.rng.randint(1, WRITES[command])
            t.note = "ENOSPC from file write #%d on" % n
            t.wait(t.start(lines, env_extra={"LD_PRELOAD": ARGS.shim, "MIRVALO_ENOSPC_FROM": str(n)}))
        elif mode == "tmpfs":
            t.wait(t.start(lines))
        elif mode == "second":
            other = os.path.join(t.root, "home2") + "/"
            t.write_ini(other, t.password)
            first = t.start(lines)
            time.sleep(t.rng.uniform(0.0, duration * 0.5))  # the moment the second one starts is the fault
            second = t.start((["fill PWDForm MaskEdit1 alt", "click PWDForm BitBtnOK"] if t.password else []) +
                             ["menu MenuReorganisierenClick", "answer 1", "answer 7", "quit"],
                             home=other, log="second.log")
            delay = t.rng.uniform(0.0, duration)
            try:
                first.wait(timeout=delay)
            except subprocess.TimeoutExpired:
                os.killpg(first.pid, signal.SIGKILL)
            first.wait()
            t.wait(second)
            t.note = "second instance, first killed after %.2f s" % delay
        problem = t.judge()
        if problem:
            return (command, mode, "FAILED", "%s [%s] seed %d" % (problem, t.note, seed))
        return (command, mode, "passed", t.outcome)
    except Exception as e:  # a broken trial is a failure, not a crash of the harness
        return (command, mode, "FAILED", "%s: %s [%s]" % (type(e).__name__, e, t.note))
    finally:
        t.cleanup()


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--mirvalo", required=True)
    p.add_argument("--fixture", required=True)
    p.add_argument("--shim", required=True, help="the preloaded library of the full-disk trials")
    p.add_argument("--seed", type=int, default=int(os.environ.get("MIRVALO_FAULTS_SEED", "0")) or None)
    # The runs mostly wait (the program's pauses while it opens the database), so
    # four at a time suit two cores as well.
    p.add_argument("--jobs", type=int, default=4)
    ARGS = p.parse_args()
    full = os.environ.get("MIRVALO_FAULTS_FULL") == "1"
    ARGS.records = 3000 if full else 800
    ARGS.series = 5000 if full else 1000
    # The new notes: large enough that writing them takes many system calls.
    ARGS.notes_text = "".join("Notiz %06d: Einkauf, Termin, Anruf – äöü ß\n" % i for i in range(60000 if full else 20000))
    seed = ARGS.seed or random.randrange(1, 1 << 30)
    print("seed %d (MIRVALO_FAULTS_SEED=%d repeats this run)" % (seed, seed), flush=True)
    rng = random.Random(seed)
    durations = {c: calibrate(c) for c in COMMANDS}
    print("durations: " + ", ".join("%s %.1f s" % kv for kv in durations.items()), flush=True)
    print("writes to files: " + ", ".join("%s %d" % kv for kv in WRITES.items()), flush=True)

    # Each command in each mode at least once in the short form as well.
    counts = {"random": 80, "syscall": 240, "enospc": 40, "tmpfs": 40, "second": 20} if full else \
        {"random": 8, "syscall": 16, "enospc": 8, "tmpfs": 8, "second": 2}
    if not STRACE:
        print("strace not found: the system-call trials are skipped")
        counts["syscall"] = 0
    plan = []
    for mode, n in counts.items():
        for i in range(n):
            command = COMMANDS[i % len(COMMANDS)] if mode != "second" else rng.choice(["reorganise", "import"])
            plan.append((command, mode, rng.randrange(1, 1 << 30)))
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=ARGS.jobs) as pool:
        futures = [pool.submit(run_trial, c, m, s, durations[c]) for c, m, s in plan]
        for f in concurrent.futures.as_completed(futures):
            r = f.result()
            results.append(r)
            if r[2] != "passed":
                print("%-10s %-8s %s: %s" % r, flush=True)
    summary = {}
    for command, mode, verdict, what in results:
        key = (mode, command)
        summary.setdefault(key, {}).setdefault(verdict if verdict != "passed" else what, 0)
        summary[key][verdict if verdict != "passed" else what] += 1
    for key in sorted(summary):
        print("%-8s %-10s %s" % (key[0], key[1], ", ".join("%s: %d" % kv for kv in sorted(summary[key].items()))))
    passed = sum(1 for r in results if r[2] == "passed")
    failed = sum(1 for r in results if r[2] == "FAILED")
    skipped = sum(1 for r in results if r[2] == "skipped")
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
