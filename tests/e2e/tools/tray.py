#!/usr/bin/python3
"""A stand-in StatusNotifierWatcher on the test session bus that also drives the registered
item's exported menu. Reads one JSON request per line on stdin, answers one JSON line:
  {"op": "layout"}            -> the menu tree: [{id, label, type, toggle, state, children}]
  {"op": "click", "label": L} -> clicks the item with that label (anywhere in the tree)
  {"op": "item"}              -> the item's properties (Title, IconName, IconThemePath, ...)
The first line it prints is {"ready": true}; {"registered": ...} follows when an item registers."""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
</interface></node>"""

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
items = []  # (bus name, object path)


def say(value):
    sys.stdout.write(json.dumps(value, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        arg = params.unpack()[0]
        name, obj = (sender, arg) if arg.startswith("/") else (arg, "/StatusNotifierItem")
        items.append((name, obj))
        invocation.return_value(None)
        conn.emit_signal(None, path, iface, "StatusNotifierItemRegistered", GLib.Variant("(s)", (name + obj,)))
        say({"registered": {"name": name, "path": obj}})
    else:
        invocation.return_value(None)


def on_get(conn, sender, path, iface, prop):
    if prop == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", [n + p for n, p in items])
    if prop == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


node = Gio.DBusNodeInfo.new_for_xml(WATCHER)
bus.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)


def call(name, path, iface, method, args, reply):
    return bus.call_sync(name, path, iface, method, args, GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 5000, None)


def item_props():
    name, path = items[-1]
    v = call(name, path, "org.freedesktop.DBus.Properties", "GetAll",
             GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), "(a{sv})")
    return v.unpack()[0]


def layout():
    name, _ = items[-1]
    menu = item_props()["Menu"]
    v = call(name, menu, "com.canonical.dbusmenu", "GetLayout", GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")

    def walk(entry):
        ident, props, children = entry
        return {"id": ident, "label": props.get("label", ""), "type": props.get("type", "standard"),
                "toggle": props.get("toggle-type", ""), "state": props.get("toggle-state", -1),
                "visible": props.get("visible", True), "enabled": props.get("enabled", True),
                "submenu": props.get("children-display", ""), "children": [walk(c) for c in children]}

    return walk(v.unpack()[1])["children"]


def find(entries, label):
    for e in entries:
        if e["label"] == label:
            return e
        hit = find(e["children"], label)
        if hit:
            return hit
    return None


def on_line(source, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    try:
        request = json.loads(line)
        op = request.get("op")
        if not items:
            say({"error": "no item registered"})
        elif op == "layout":
            say({"value": layout()})
        elif op == "item":
            props = item_props()
            say({"value": {k: props[k] for k in ("Id", "Title", "IconName", "IconThemePath", "Status", "IconAccessibleDesc") if k in props}})
        elif op == "click":
            entry = find(layout(), request["label"])
            if not entry:
                say({"error": "no item " + request["label"]})
            else:
                name, _ = items[-1]
                call(name, item_props()["Menu"], "com.canonical.dbusmenu", "Event",
                     GLib.Variant("(isvu)", (entry["id"], "clicked", GLib.Variant("i", 0), 0)), "()")
                say({"value": entry["id"]})
        else:
            say({"error": "unknown op"})
    except Exception as e:  # the test reads the reason
        say({"error": str(e)})
    return True


def on_name(conn, name):
    say({"ready": True})


Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE, on_name, None)
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
loop = GLib.MainLoop()
loop.run()
