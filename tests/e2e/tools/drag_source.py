#!/usr/bin/python3
"""Another X client to drag files from, as a file manager does: a small window at the given spot
whose one area is an XDND source of text/uri-list with the given files. Prints "ready X Y" (the
area's centre on the screen) once shown, and "done" after each drag ends."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y = int(sys.argv[1]), int(sys.argv[2])
uris = [GLib.filename_to_uri(p, None) for p in sys.argv[3:]]

win = Gtk.Window(type=Gtk.WindowType.TOPLEVEL)
win.set_decorated(False)
win.set_default_size(80, 80)
win.move(x, y)
area = Gtk.EventBox()
area.add(Gtk.Label(label="files"))
win.add(area)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)], Gdk.DragAction.COPY)
area.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(uris))
area.connect("drag-end", lambda *_: print("done", flush=True))


def shown(*_):
    ox, oy = win.get_window().get_origin()[1:]
    print(f"ready {ox + 40} {oy + 40}", flush=True)
    return False


win.connect("map-event", shown)
win.show_all()
Gtk.main()
