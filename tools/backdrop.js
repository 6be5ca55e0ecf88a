// Screenshot backdrops: a plain desktop-type window behind everything, in one colour.
const backdropScript = `
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Gdk
w = Gtk.Window()
w.set_type_hint(Gdk.WindowTypeHint.DESKTOP)
w.set_decorated(False)
css = Gtk.CssProvider()
css.load_from_data(("window { background: %s; }" % sys.argv[1]).encode())
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_USER)
w.move(0, 0)
w.resize(int(sys.argv[2]), int(sys.argv[3]))
w.show_all()
Gtk.main()
`;

module.exports = { backdropScript };
