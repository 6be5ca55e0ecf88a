#!/usr/bin/python3
"""A panel strip as a tray host draws one: a borderless window in a panel colour showing the
themed icons by name at 24 px, the full-colour one and the symbolic one in the panel's text
colour. Arguments: background, text colour, x, y. Prints "shown" once drawn."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402

background, text, x, y = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
css = Gtk.CssProvider()
css.load_from_data(("window { background: %s; color: %s; } image { padding: 4px; }" % (background, text)).encode())
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_USER)
w = Gtk.Window(type=Gtk.WindowType.POPUP)
box = Gtk.Box(spacing=0)
for name in ("irta-tray", "irta-tray-symbolic"):
    image = Gtk.Image.new_from_icon_name(name, Gtk.IconSize.LARGE_TOOLBAR)  # 24 px
    image.set_pixel_size(24)
    box.pack_start(image, False, False, 0)
w.add(box)
w.move(x, y)
said = []


def painted(*_):
    if not said:
        said.append(True)
        print("shown", flush=True)


def mapped(*_):
    w.get_window().get_frame_clock().connect("after-paint", painted)
    w.queue_draw()
    return False


w.connect("map-event", mapped)
w.show_all()
Gtk.main()
