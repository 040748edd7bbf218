#!/usr/bin/python3
"""An iCalendar file with a series, a moved and a cancelled occurrence, read and
taken over in the import window, worked by keyboard from outside; the result is
read from kalender.db. Run by hand with
    /usr/bin/python3 tests/real/icalimport.py build/mirvalo import_series
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flows  # noqa: E402
import harness as h  # noqa: E402
from harness import Failure  # noqa: E402

SERIES = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
    # the moved and the cancelled occurrence stand before their series
    "BEGIN:VEVENT\r\nUID:jf\r\nRECURRENCE-ID;TZID=Europe/Berlin:20300311T100000\r\n"
    "DTSTART;TZID=Europe/Berlin:20300312T140000\r\nDTEND;TZID=Europe/Berlin:20300312T150000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:jf\r\nRECURRENCE-ID:20300318T090000Z\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:jf\r\nSUMMARY:Jour fixe\r\nDTSTART;TZID=Europe/Berlin:20300304T100000\r\n"
    "DTEND;TZID=Europe/Berlin:20300304T110000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n")


def import_series(exe):
    with h.Session(exe) as s:
        flows.prepare(s, [])
        path = os.path.join(s.home, "serie.ics")
        with open(path, "wb") as f:
            f.write(SERIES.encode("utf-8"))
        s.start_app()
        main = s.window("^Mirvalo$")
        main.activate()
        s.key("alt+b", "Down", "Down", "Return")  # Bearbeiten, iCalendar-Import
        window = s.window("^iCalendar-Import$")
        # From "Abbrechen" (the focus at start) over the two reminder fields,
        # the two check boxes and the state buttons to "Einlesen".
        s.key(*["Tab"] * 6, "space")
        dialog = s.window("^Import-Datei w")
        s.key("ctrl+a")
        s.type(path)
        s.key("Return")
        s.wait_gone(dialog)
        # What the reading left out: the cancelled occurrence.
        message = s.window("^iCalendar-Import$", gone=[window.id])
        s.key("Return")
        s.wait_gone(message)
        window.activate()
        # The table has the focus: select every row, then Tab past "selektierte
        # Termine löschen" and "alle selektieren" to "selektierte Termine
        # übernehmen" and press it.
        s.key("ctrl+a", "Tab", "Tab", "Tab", "space")
        recs = flows.wait_records(s, "the three appointments of the series", lambda r: len(r) == 3)
        got = sorted((r["Day"], r["Month"], r["Year"], r["Time"], r["Text"]) for r in recs)
        want = [(4, 3, 2030, "10:00", "Jour fixe"), (12, 3, 2030, "14:00", "Jour fixe"),
                (25, 3, 2030, "10:00", "Jour fixe")]
        if got != want:
            raise Failure("stored %s, wanted %s" % (got, want))


FLOWS = {f.__name__: f for f in (import_series,)}

if __name__ == "__main__":
    h.main(FLOWS)
