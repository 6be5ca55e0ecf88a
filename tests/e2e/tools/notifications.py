#!/usr/bin/python3
"""A stand-in desktop notification service (org.freedesktop.Notifications) on the test session
bus. It records every Notify and can click a notification. One JSON request per line on stdin,
one JSON line back:
  {"op": "shown"}          -> every Notify so far: [{id, app, summary, body, actions, replaces}]
  {"op": "click", "id": N} -> emits ActionInvoked(N, "default"), as a click on the bubble does
The first line it prints is {"ready": true}, once the name is owned."""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
SERVICE = """<node><interface name="org.freedesktop.Notifications">
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="Notify">
  <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
  <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
  <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
</method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
<method name="GetServerInformation">
  <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
</method>
<signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
<signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>"""

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
shown = []


def say(value):
    sys.stdout.write(json.dumps(value, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "irta-tests", "1", "1.2")))
    elif method == "Notify":
        app, replaces, _icon, summary, body, actions, _hints, _timeout = params.unpack()
        nid = replaces or len(shown) + 1
        shown.append({"id": nid, "app": app, "summary": summary, "body": body, "actions": actions, "replaces": replaces})
        invocation.return_value(GLib.Variant("(u)", (nid,)))
    else:
        invocation.return_value(None)


node = Gio.DBusNodeInfo.new_for_xml(SERVICE)
bus.register_object(PATH, node.interfaces[0], on_call, None, None)


def on_line(source, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    try:
        request = json.loads(line)
        if request.get("op") == "shown":
            say({"value": shown})
        elif request.get("op") == "click":
            nid = int(request["id"])
            bus.emit_signal(None, PATH, NAME, "ActionInvoked", GLib.Variant("(us)", (nid, "default")))
            bus.emit_signal(None, PATH, NAME, "NotificationClosed", GLib.Variant("(uu)", (nid, 2)))
            say({"value": nid})
        else:
            say({"error": "unknown op"})
    except Exception as e:  # noqa: BLE001 - every failure goes back to the test as a line
        say({"error": str(e)})
    return True


loop = GLib.MainLoop()
Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, lambda *a: say({"ready": True}),
                               lambda *a: say({"error": "name not owned"}))
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
loop.run()
