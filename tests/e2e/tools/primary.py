#!/usr/bin/python3
"""Another X client owning the PRIMARY selection: holds the text of the file it is given and
prints "owned" once it holds it; it keeps the selection until it is ended."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read()
Gtk.Clipboard.get(Gdk.SELECTION_PRIMARY).set_text(text, -1)
print("owned", flush=True)
Gtk.main()
