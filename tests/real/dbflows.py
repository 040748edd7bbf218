#!/usr/bin/python3
"""The database commands and the start worked through the real window system, one
flow per thing a user does, each in its own X server. Run one by hand with
    /usr/bin/python3 tests/real/dbflows.py build/mirvalo closed_database_commands
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
from harness import Failure, wait_for  # noqa: E402

CONNECT = "^Fehler$"


def start_in(s, cwd):
    """Starts the program as the harness does, but from another working folder."""
    s.app_log = open(s.log, "ab")
    s.app = subprocess.Popen([s.exe], env=s.env(), cwd=cwd, stdout=s.app_log, stderr=subprocess.STDOUT)
    s.procs.append(s.app)


def answer_message(s, title=CONNECT):
    """Waits for a message box, dismisses it with Return and waits until it is gone."""
    box = s.window(title)
    box.activate()
    s.key("Return")
    s.wait_gone(box)


def no_window(s, title, what):
    if s.windows(title):
        raise Failure(what + " opened on the closed database")


def closed_database_commands(exe):
    with h.Session(exe) as s:
        h.write_next_id(os.path.join(s.home, "next_id.db"))
        s.start_app()
        main = s.window("^Mirvalo$")
        s.window("^Kalender: ")
        kalender = os.path.join(s.home, "kalender.db")
        before = wait_for("kalender.db", lambda: s.read_bytes(kalender))

        # "Wechseln..." to a folder that is not there: the wait window, stopped by "Abbrechen".
        main.activate()
        s.key("alt+d", "w")
        s.window("^DB-Lokation auswählen$")
        s.key("ctrl+a")
        s.type(os.path.join(s.home, "Netzlaufwerk", "fehlt"))
        s.key("Return")
        wait = s.window("^Starten von Mirvalo$", timeout=4)
        shown = time.monotonic()
        wait.activate()
        s.key("space")
        box = s.window(CONNECT)
        if time.monotonic() - shown > 4:
            raise Failure("\"Abbrechen\" did not end the wait")
        box.activate()
        s.key("Return")
        s.wait_gone(box)

        # The commands that need the database say so and open nothing.
        for keys, title, what in ((("ctrl+n",), "^Neuer ", "the appointment dialog"),
                                  (("ctrl+r",), "^REMINDER$", "the reminder"),
                                  (("alt+k", "Return"), "^Kontakteliste$", "the contact window")):
            main.activate()
            s.key(*keys)
            answer_message(s)
            no_window(s, title, what)
        if s.read_bytes(kalender) != before:
            raise Failure("kalender.db of the old folder was changed")

        # A folder that is there: the commands work again.
        os.mkdir(os.path.join(s.home, "zweite"))
        main.activate()
        s.key("alt+d", "w")
        s.window("^DB-Lokation auswählen$")
        s.key("ctrl+a")
        s.type(os.path.join(s.home, "zweite"))
        s.key("Return")
        wait_for("the second database", lambda: os.path.exists(os.path.join(s.home, "zweite", "kalender.db")))
        main.activate()
        s.key("ctrl+n")
        dialog = s.window("^Neuer ")
        s.key("Escape")
        s.wait_gone(dialog)


def relative_paths(exe):
    ini = "[Defaults]\r\ndb_path=reldb\r\n[Safety]\r\nSave_Path=sicher\r\n"
    with h.Session(exe, ini=ini) as s:
        os.mkdir(os.path.join(s.home, "reldb"))
        elsewhere = tempfile.mkdtemp(prefix="mirvalo-real-cwd-")
        try:
            os.mkdir(os.path.join(elsewhere, "reldb"))
            start_in(s, elsewhere)
            main = s.window("^Mirvalo$")
            wait_for("the database below the program folder",
                     lambda: os.path.exists(os.path.join(s.home, "reldb", "kalender.db")))
            if os.listdir(os.path.join(elsewhere, "reldb")):
                raise Failure("files were made below the working folder: %s" % os.listdir(elsewhere))
            main.activate()
            s.key("alt+d", "s", "Return")  # "&Sichern", the first of the two items on S
            answer_message(s, "^Hinweis$")
            saved = os.listdir(os.path.join(s.home, "sicher"))
            if len(saved) != 4:
                raise Failure("the backup folder holds %s" % saved)
            if os.path.exists(os.path.join(elsewhere, "sicher")):
                raise Failure("a backup folder was made below the working folder")
        finally:
            for root, dirs, files in os.walk(elsewhere, topdown=False):
                for name in files:
                    os.unlink(os.path.join(root, name))
                for name in dirs:
                    os.rmdir(os.path.join(root, name))
            os.rmdir(elsewhere)


def kont_counter(s):
    data = s.read_bytes(os.path.join(s.home, "next_id.db"))
    return int(data[53:59]) if data and len(data) >= 69 else None


def reorganise_keeps_links(exe):
    with h.Session(exe) as s:
        # "Besprechung mit Bernd" links to contact 2, who is deleted and is purged now.
        h.write_appointments(os.path.join(s.home, "kalender.db"),
                             [{"KalId": 1, "Day": 5, "Month": 1, "Year": 2027, "Text": "Besprechung mit Bernd",
                               "KontId": 2}])
        h.write_contacts(os.path.join(s.home, "kontakte.db"),
                         [{"KontId": 1, "Name": "Anna"}, {"KontId": 2, "Name": "Bernd", "State": "L"}])
        h.write_next_id(os.path.join(s.home, "next_id.db"), kont=3, kal=2)
        s.start_app()
        main = s.window("^Mirvalo$")
        main.activate()
        s.key("alt+d", "r")  # "Reorganisieren"
        s.window("^Sicherheitsabfrage$")
        s.key("shift+Tab", "space")  # from "Abbrechen", the default, to "OK"
        s.window("^Frage$")
        s.key("Tab", "space")  # "Nein": no backup first
        answer_message(s, "^Info$")
        contacts = s.read_bytes(os.path.join(s.home, "kontakte.db"))
        if len(contacts) != 2 * 424 or b"Bernd" in contacts:
            raise Failure("the deleted contact was not purged")
        recs = h.read_appointments(os.path.join(s.home, "kalender.db"))
        if len(recs) != 1 or recs[0]["KontId"] != 2:
            raise Failure("the appointment's link changed: %s" % recs)
        if kont_counter(s) != 3:
            raise Failure("the next contact would get KontId %s, which the appointment links to" % kont_counter(s))


def damaged_file_offer(exe):
    """A torn last record at start: the offer is answered by keys, once with the
    newest copy taken back, once with the repair; the files tell what happened."""
    with h.Session(exe) as s:
        kalender = os.path.join(s.home, "kalender.db")
        save = os.path.join(s.home, "DB_SAVE")
        os.mkdir(save)
        # An older and the newest copy of the database ("Datenbasis sichern" names them so).
        for suffix, text in (("_261120080000", "aus der alten Sicherung"), ("_261201120000", "aus der Sicherung")):
            h.write_appointments(os.path.join(save, "kalender.db" + suffix),
                                 [{"KalId": 1, "Day": 1, "Month": 12, "Year": 2026, "Text": text}])
            h.write_next_id(os.path.join(save, "next_id.db" + suffix), kal=2)
        h.write_appointments(kalender, [{"KalId": n, "Day": n, "Month": 1, "Year": 2027, "Text": "Termin %d" % n}
                                        for n in (1, 2, 3)])
        h.write_next_id(os.path.join(s.home, "next_id.db"), kal=4)
        whole = s.read_bytes(kalender)
        torn = whole + whole[216:316]  # an append cut off after 100 bytes
        with open(kalender, "wb") as f:
            f.write(torn)

        # "Sicherung zurückholen": from "Abbrechen", the default, two buttons back.
        s.start_app()
        offer = s.window("^Datenbank beschädigt$")
        offer.activate()
        s.key("shift+Tab", "shift+Tab", "space")
        answer_message(s, "^Hinweis$")
        s.window("^Mirvalo$")
        recs = h.read_appointments(kalender)
        if [r["Text"] for r in recs] != ["aus der Sicherung"]:
            raise Failure("the newest copy was not taken back: %s" % [r["Text"] for r in recs])
        kept = [n for n in os.listdir(save) if n.startswith("kalender.db_vor_Wiederherstellung_")]
        if len(kept) != 1 or s.read_bytes(os.path.join(save, kept[0])) != torn:
            raise Failure("the damaged database was not kept: %s" % os.listdir(save))
        if os.path.exists(os.path.join(s.home, ".mirvalo-umbau")):
            raise Failure("the restore left its switch folder")
        s.stop_app()

        # The restored file torn in its turn: "Reparieren", one button back, keeps its whole records.
        whole = s.read_bytes(kalender)
        with open(kalender, "wb") as f:
            f.write(whole + whole[216:400])
        s.start_app()
        offer = s.window("^Datenbank beschädigt$")
        offer.activate()
        s.key("shift+Tab", "space")
        answer_message(s, "^Hinweis$")
        s.window("^Mirvalo$")
        if s.read_bytes(kalender) != whole:
            raise Failure("the repair did not keep exactly the whole records")


FLOWS = {f.__name__: f for f in (closed_database_commands, relative_paths, reorganise_keeps_links,
                                 damaged_file_offer)}

if __name__ == "__main__":
    h.main(FLOWS)
