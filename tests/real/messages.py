#!/usr/bin/python3
"""The messages that say where a file went: printing a list to the print file and
exporting it as iCalendar end with a message box, worked by keyboard from outside.
Run one by hand with
    /usr/bin/python3 tests/real/messages.py build/mirvalo print_names_file
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flows  # noqa: E402
import harness as h  # noqa: E402
from harness import Failure, wait_for  # noqa: E402


def file_text(path, needle):
    try:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8")
    except FileNotFoundError:
        return None
    return text if needle in text else None


def list_with_focus(s, ini=None):
    if ini is not None:
        with open(s.ini_path, "wb") as f:
            f.write(ini.encode("cp1252"))
    flows.prepare(s, [flows.one_off(1, flows.D1, "Zahnarzt")])
    calendar, origin = flows.start(s)
    lst = flows.open_day_list(s, origin, flows.D1)
    lst.activate()
    return lst


def press_button(s, tabs):
    """From the table, Tab over the buttons "Neuer Termin...", "Editieren...", ... and press one."""
    s.key(*["Tab"] * tabs, "space")


def print_names_file(exe):
    with h.Session(exe) as s:
        print_file = os.path.join(s.home, "Druck.txt")
        list_with_focus(s, "[Printer]\r\nPrintFileName=%s\r\n" % print_file)
        press_button(s, 5)  # "Drucken..."
        s.window("^Ausgabe-Auswahl$")
        s.key("Return")  # to the print file
        message = s.window("^Drucken$")  # where the list went
        if not file_text(print_file, "Zahnarzt"):
            raise Failure("the message came before the print file held the list")
        s.key("Return")
        s.wait_gone(message)


def export_names_file(exe):
    with h.Session(exe) as s:
        target = os.path.join(s.home, "Woche.ics")
        list_with_focus(s)
        press_button(s, 6)  # "Export..."
        dialog = s.window("^Kalender-Datei speichern als")
        s.key("ctrl+a")
        s.type(target)
        s.key("Return")
        s.wait_gone(dialog)
        message = s.window("^Export$")
        if not file_text(target, "SUMMARY:Zahnarzt"):
            raise Failure("the message came before %s held the appointment" % target)
        s.key("Return")
        s.wait_gone(message)
        wait_for("no part file left", lambda: not os.path.exists(target + ".part"))


FLOWS = {f.__name__: f for f in (print_names_file, export_names_file)}

if __name__ == "__main__":
    h.main(FLOWS)
