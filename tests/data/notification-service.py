#!/usr/bin/python3
# A stand-in for the desktop's notification service, for the tests: it owns
# org.freedesktop.Notifications on the bus named by DBUS_SESSION_BUS_ADDRESS,
# writes every call as one JSON line to the file named first, and emits
# ActionInvoked when the test asks for it (org.mirvalo.Test.EmitAction).
# The second argument lists the capabilities it reports, comma-separated.
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

RECORD = sys.argv[1]
CAPABILITIES = sys.argv[2].split(",") if len(sys.argv) > 2 else ["actions", "body"]
INTERFACE = "org.freedesktop.Notifications"


def plain(value):
    if isinstance(value, (dbus.String, str)):
        return str(value)
    if isinstance(value, (dbus.Boolean, bool)):
        return bool(value)
    if isinstance(value, int):
        return int(value)
    return str(value)


class Service(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.last_id = 0

    def log(self, entry):
        with open(RECORD, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    @dbus.service.method(INTERFACE, out_signature="as")
    def GetCapabilities(self):
        self.log({"method": "GetCapabilities"})
        return CAPABILITIES

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        notice_id = int(replaces_id) or self.last_id + 1
        self.last_id = max(self.last_id, notice_id)
        self.log({"method": "Notify", "id": notice_id, "app_name": str(app_name), "replaces_id": int(replaces_id),
                  "app_icon": str(app_icon), "summary": str(summary), "body": str(body),
                  "actions": [str(a) for a in actions], "hints": {str(k): plain(v) for k, v in hints.items()},
                  "timeout": int(timeout)})
        return notice_id

    @dbus.service.method(INTERFACE, in_signature="u")
    def CloseNotification(self, notice_id):
        self.log({"method": "CloseNotification", "id": int(notice_id)})
        self.NotificationClosed(notice_id, 3)

    @dbus.service.method(INTERFACE, out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "mirvalo-tests", "1", "1.2")

    @dbus.service.signal(INTERFACE, signature="us")
    def ActionInvoked(self, notice_id, key):
        pass

    @dbus.service.signal(INTERFACE, signature="uu")
    def NotificationClosed(self, notice_id, reason):
        pass

    @dbus.service.method("org.mirvalo.Test", in_signature="us")
    def EmitAction(self, notice_id, key):
        self.ActionInvoked(notice_id, key)


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
session = dbus.SessionBus()
service = Service(session)
# The name last: once it is owned, the service answers.
name = dbus.service.BusName(INTERFACE, session)
GLib.MainLoop().run()
