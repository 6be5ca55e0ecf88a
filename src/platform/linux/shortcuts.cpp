// Global shortcuts through XGrabKey on the root window, with the Lock and NumLock variants.
#include "platform/contracts/shortcuts.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/XKBlib.h>

#include <vector>

#include "lib/helpers/guard.hpp"

namespace shortcuts {

// Turns key combinations into passive X grabs and reports their presses and releases to one shared
// handler. add resolves the key, grabs every lock-key variant and, only when the server accepted
// them all, records the combination and hooks on_event into GDK once. on_event looks key events up
// in those records and consumes the ones that match. install may come before or after add: with no
// handler a matching key is still consumed, just not reported.
struct Grab {
    Combo combo;
    KeyCode code;
    unsigned mask;
};

static Handler handler;
static std::vector<Grab> grabs;
static bool filtering = false;

static unsigned mask_of(unsigned modifiers) {
    unsigned mask = 0;
    if (modifiers & alt) mask |= Mod1Mask;
    if (modifiers & shift) mask |= ShiftMask;
    if (modifiers & control) mask |= ControlMask;
    return mask;
}

// Row m of the modifier map lists the keys of modifier m: Num Lock at index 17 with 4 keys per row
// is in row 4, so the mask is 1u << 4. Unused slots hold 0, so a keyboard without Num Lock (code
// 0) must not be compared with them.
static unsigned numlock_mask(Display* x) {
    unsigned mask = 0;
    KeyCode numlock = XKeysymToKeycode(x, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(x);
    if (!map) return 0;
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (numlock && map->modifiermap[m * map->max_keypermod + k] == numlock) mask = 1u << m;
    XFreeModifiermap(map);
    return mask;
}

// The states a grab must cover so that Caps Lock and Num Lock do not hide the shortcut.
static std::vector<unsigned> variants(Display* x, unsigned mask) {
    unsigned num = numlock_mask(x);
    std::vector<unsigned> v = {mask, mask | LockMask};
    if (num) v.insert(v.end(), {mask | num, mask | num | LockMask});
    return v;
}

static GdkFilterReturn on_event(GdkXEvent* raw, GdkEvent*, gpointer) {
    auto* event = static_cast<XEvent*>(raw);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    // The lock bits are left out: Ctrl+Shift with Caps Lock on arrives as 7 and is compared as 5,
    // the recorded mask.
    const unsigned relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    for (const Grab& g : grabs) {
        if (event->xkey.keycode != g.code) continue;
        // Releases may arrive without the modifier state: they are matched by key alone.
        bool pressed = event->type == KeyPress;
        if (pressed && (event->xkey.state & relevant) != g.mask) continue;
        if (handler) guard::run([&] { handler(g.combo, pressed); });
        return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
}

void install(Handler h) { handler = std::move(h); }

bool add(const Combo& combo) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    KeySym sym = XStringToKeysym(combo.key.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(x, sym);
    // XGrabKey takes code 0 as AnyKey, so an unknown name or a key the keyboard lacks has to stop
    // here.
    if (!code) return false;
    ::Window root = DefaultRootWindow(x);
    const unsigned mask = mask_of(combo.modifiers);
    const auto states = variants(x, mask);
    // Grab errors arrive later, asynchronously: trap them and sync before judging.
    gdk_x11_display_error_trap_push(display);
    for (unsigned state : states) XGrabKey(x, code, state, root, False, GrabModeAsync, GrabModeAsync);
    XSync(x, False);
    if (gdk_x11_display_error_trap_pop(display) != 0) {
        // One refused variant undoes them all; otherwise the shortcut would work in some lock
        // states and not in others.
        gdk_x11_display_error_trap_push(display);
        for (unsigned state : states) XUngrabKey(x, code, state, root);
        XSync(x, False);
        gdk_x11_display_error_trap_pop_ignored(display);
        return false;
    }
    grabs.push_back({combo, code, mask});
    if (!filtering) {
        gdk_window_add_filter(gdk_get_default_root_window(), on_event, nullptr);
        filtering = true;
    }
    return true;
}

}  // namespace shortcuts
