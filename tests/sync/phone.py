#!/usr/bin/python3
# The other device of the sync tests: adds, changes and deletes events on the
# CalDAV server through python3-caldav, as a phone would.
#   phone.py URL USER PASSWORD [--cafile F] COMMAND ARGS...
# Commands: mkcal ID NAME | add (iCalendar on stdin) | edit UID SUMMARY |
#           describe UID DESCRIPTION | delete UID | list (JSON on stdout) | raw UID |
#           expand FROM TO
import json
import sys
import warnings

warnings.filterwarnings("ignore")
import caldav  # noqa: E402
import icalendar  # noqa: E402


def main():
    args = sys.argv[1:]
    url, user, password = args[0], args[1], args[2]
    args = args[3:]
    verify = True
    if args and args[0] == "--cafile":
        verify = args[1]
        args = args[2:]
    client = caldav.DAVClient(url=url, username=user, password=password, ssl_verify_cert=verify)
    cmd = args[0]
    if cmd == "mkcal":
        principal = client.principal()
        principal.make_calendar(name=args[2], cal_id=args[1])
        return
    cal = caldav.Calendar(client=client, url=url)
    if cmd == "add":
        cal.save_event(sys.stdin.read())
    elif cmd == "edit":
        edit(cal, args[1], args[2])
    elif cmd == "describe":
        edit(cal, args[1], None, args[2])
    elif cmd == "delete":
        cal.event_by_uid(args[1]).delete()
    elif cmd == "raw":
        sys.stdout.write(cal.event_by_uid(args[1]).data)
    elif cmd == "batch":
        # A JSON list of {"op": "add", "ics": ...}, {"op": "edit", "uid", "summary"},
        # {"op": "delete", "uid"} on stdin; then the list as for "list".
        for step in json.loads(sys.stdin.read()):
            if step["op"] == "add":
                cal.save_event(step["ics"])
            elif step["op"] == "edit":
                edit(cal, step["uid"], step["summary"])
            elif step["op"] == "delete":
                cal.event_by_uid(step["uid"]).delete()
        print_list(cal)
    elif cmd == "list":
        print_list(cal)
    elif cmd == "expand":
        # The dates of every event from FROM to TO (dates, TO excluded) through
        # recurring_ical_events: summary -> count, as JSON.
        import datetime
        import recurring_ical_events
        counts = {}
        start, end = datetime.date.fromisoformat(args[1]), datetime.date.fromisoformat(args[2])
        for ev in cal.events():
            for occ in recurring_ical_events.of(icalendar.Calendar.from_ical(ev.data)).between(start, end):
                summary = str(occ.get("SUMMARY", ""))
                counts[summary] = counts.get(summary, 0) + 1
        print(json.dumps(counts))
    else:
        sys.exit("unknown command " + cmd)


def edit(cal, uid, summary, description=None):
    ev = cal.event_by_uid(uid)
    comp = ev.icalendar_instance
    for sub in comp.walk("VEVENT"):
        if summary is not None:
            sub["SUMMARY"] = summary
        if description is not None:
            sub["DESCRIPTION"] = description
        if "SEQUENCE" in sub:
            sub["SEQUENCE"] = int(sub["SEQUENCE"]) + 1
        break
    ev.data = comp.to_ical()
    ev.save()


def print_list(cal):
    out = []
    for ev in cal.events():
        comp = icalendar.Calendar.from_ical(ev.data)
        for sub in comp.walk("VEVENT"):
            if "RECURRENCE-ID" in sub:
                continue
            att = sub.get("ATTENDEE")
            att = [] if att is None else (att if isinstance(att, list) else [att])
            out.append({
                "uid": str(sub.get("UID")),
                "summary": str(sub.get("SUMMARY", "")),
                "start": sub.decoded("DTSTART").isoformat() if "DTSTART" in sub else "",
                "attendees": len(att),
                "x": sorted(k for k in sub.keys() if k.startswith("X-")),
                "alarms": len([a for a in sub.walk("VALARM")]),
                "description": str(sub.get("DESCRIPTION", "")),
            })
    print(json.dumps(sorted(out, key=lambda e: (e["summary"], e["start"]))))


main()
