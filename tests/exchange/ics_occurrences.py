#!/usr/bin/python3
"""Prints the occurrences of the events of an iCalendar file, as an independent
reader (python3-icalendar with python3-recurring-ical-events) sees them, in
the form the import table shows them: one line per occurrence, tab-separated

    UID  start date  start time  end date  end time  summary

with dates as dd.mm.yyyy and times as hh:mm, in the local zone given (a
midnight start has no time; an exclusive midnight or date end gives the day
before; an end on the start's day has no end date).

usage: ics_occurrences.py FROM_YEAR TO_YEAR ZONE FILE...
Occurrences starting in [FROM_YEAR-01-01, TO_YEAR-12-31] (in ZONE) are printed.
"""
import datetime
import re
import sys
from zoneinfo import ZoneInfo

import icalendar
import recurring_ical_events


def text(value):
    if value is None:
        return ""
    s = str(value)
    # What the import table makes of texts: no control characters, no "|",
    # one line; tabs and line breaks of a one-line text become blanks.
    s = "".join(" " if (ord(c) < 32 or ord(c) == 127) else c for c in s)
    return s.replace("|", "\u00a6").strip()


def local(value, zone):
    """A date stays a date; a date-time becomes wall time in zone (floating
    times stay as written)."""
    if isinstance(value, datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(zone)
        return value.replace(tzinfo=None)
    return value


def row(event, masters, zone):
    start = event["DTSTART"].dt
    has_end = "DTEND" in event or "DURATION" in event
    end = event.get("DTEND").dt if "DTEND" in event else start
    start = local(start, zone)
    end = local(end, zone)
    if isinstance(start, datetime.datetime):
        start_date, start_time = start.date(), start.time()
    else:
        start_date, start_time = start, datetime.time(0, 0)
    f = lambda d: d.strftime("%d.%m.%Y")
    end_date = end_time = ""
    if has_end:
        if isinstance(end, datetime.datetime):
            begin = datetime.datetime.combine(start_date, start_time)
            if end >= begin:
                if end.time() == datetime.time(0, 0):
                    last = end.date() - datetime.timedelta(days=1)
                    if last > start_date:
                        end_date = f(last)
                else:
                    end_time = end.strftime("%H:%M")
                    if end.date() != start_date:
                        end_date = f(end.date())
        else:
            last = end - datetime.timedelta(days=1)
            if last > start_date:
                end_date = f(last)
    uid = str(event.get("UID", ""))
    summary = event.get("SUMMARY")
    if summary is None and "RECURRENCE-ID" in event:
        # A moved occurrence without its own SUMMARY keeps the series' text.
        summary = masters.get(uid)
    return "\t".join([uid, f(start_date), "" if start_time == datetime.time(0, 0) else start_time.strftime("%H:%M"),
                      end_date, end_time, text(summary)])


def occurrences(data, first, last, zone):
    calendar = icalendar.Calendar.from_ical(data)
    masters = {str(e.get("UID", "")): e.get("SUMMARY") for e in calendar.walk("VEVENT")
               if "RECURRENCE-ID" not in e and "SUMMARY" in e}
    lines = []
    # Straight to the unfolding: recurring_ical_events.of() would first move
    # every time into the zone of the non-standard X-WR-TIMEZONE, TZIDs and
    # UTC alike (RFC 5545 3.2.19 and 3.3.5 say what a time's zone is).
    unfolding = recurring_ical_events.UnfoldableCalendar(calendar)
    for event in unfolding.between((first, 1, 1), (last + 1, 1, 1)):
        if str(event.get("STATUS", "")).upper() == "CANCELLED":
            continue
        start = event["DTSTART"].dt
        if isinstance(start, datetime.datetime) and start.tzinfo is not None:
            start = start.astimezone(zone)
        if first <= start.year <= last:
            lines.append(row(event, masters, zone))
    return lines


def blocks(data, name):
    """The components of one kind, as text, found by their BEGIN and END lines."""
    out, current, depth = [], None, 0
    for line in data.replace(b"\r\n", b"\n").split(b"\n"):
        upper = line.strip().upper()
        if current is None and upper == b"BEGIN:" + name:
            current, depth = [], 0
        if current is not None:
            current.append(line)
            if upper.startswith(b"BEGIN:"):
                depth += 1
            elif upper.startswith(b"END:"):
                depth -= 1
                if depth == 0:
                    out.append(b"\r\n".join(current) + b"\r\n")
                    current = None
    return out


def uid_of(block):
    for line in block.split(b"\r\n"):
        if line.upper().startswith(b"UID:"):
            return line[4:].strip().decode("utf-8", "replace")
    return ""


def prepared(data):
    """What the reader would misread, written the way it understands: the IANA
    ids behind libical's TZID prefixes, and content lines without the blanks
    some programs leave at their ends (where no continuation line follows)."""
    data = re.sub(rb"(TZID[=:])/(?:freeassociation\.sourceforge\.net/(?:Tzfile/)?|softwarestudio\.org/Olson_[^/]*/)",
                  rb"\1", data)
    lines = data.split(b"\n")
    for i, line in enumerate(lines):
        follows = lines[i + 1] if i + 1 < len(lines) else b""
        if not follows.startswith((b" ", b"\t")):
            ending = b"\r" if line.endswith(b"\r") else b""
            lines[i] = line.rstrip(b"\r").rstrip(b" \t") + ending
    return b"\n".join(lines)


def read_file(path, first, last, zone):
    """The occurrences of a file; where the reader fails on the whole file,
    each series (the events of one UID) is read on its own, and the series it
    cannot read either are named in SKIP lines."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]  # the reader does not skip a byte order mark
    data = prepared(data)
    try:
        return occurrences(data, first, last, zone)
    except Exception:
        pass
    zones = b"".join(blocks(data, b"VTIMEZONE"))
    groups = {}
    for block in blocks(data, b"VEVENT"):
        groups.setdefault(uid_of(block), []).append(block)
    lines = []
    for uid, events in groups.items():
        text = b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + zones + b"".join(events) + b"END:VCALENDAR\r\n"
        try:
            lines += occurrences(text, first, last, zone)
        except Exception as e:
            lines.append("SKIP\t" + uid + "\t" + type(e).__name__ + ": " + str(e).replace("\n", " ")[:200])
    return lines


def main():
    """usage: ics_occurrences.py FROM_YEAR TO_YEAR ZONE FILE...; each file's
    lines follow a line "FILE<tab>name"."""
    first, last, zone = int(sys.argv[1]), int(sys.argv[2]), ZoneInfo(sys.argv[3])
    for path in sys.argv[4:]:
        print("FILE\t" + path.rsplit("/", 1)[-1])
        for line in sorted(read_file(path, first, last, zone)):
            print(line)


main()
