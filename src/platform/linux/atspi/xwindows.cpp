// X11 side of the interface helper: a process's top-level windows, activation, focus and keys.
#include "xwindows.hpp"

#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace xwindows {
namespace {

// Xlib's default handler ends the program on a stale window; a failed query is just "none" here.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// With only_if_exists False the server creates an unknown name, so a property nobody has set
// simply reads as absent.
Atom atom(Display* dpy, const char* name) { return XInternAtom(dpy, name, False); }

// A 32-bit list property (CARDINAL or WINDOW); empty when absent or unreadable.
std::vector<unsigned long> longs(Display* dpy, Window w, const char* name, Atom type) {
    // The list is filled only when type and format both match, so callers can index it after
    // checking its size alone. The request covers at most 1 << 16 = 65536 items.
    std::vector<unsigned long> out;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, atom(dpy, name), 0, 1 << 16, False, type, &actual, &format, &count, &rest,
                           &data) == Success &&
        data && actual == type && format == 32) {
        // Xlib delivers format 32 data as an array of C longs, 8 bytes each on 64-bit Linux, so a
        // cast to a 32-bit type would split every value in two.
        auto* values = reinterpret_cast<unsigned long*>(data);
        out.assign(values, values + count);
    }
    if (data) XFree(data);
    return out;
}

// A window manager runs when the root's check window names itself as the check window.
bool manager_running(Display* dpy) {
    Window root = DefaultRootWindow(dpy);
    auto check = longs(dpy, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.size() != 1 || check[0] == 0) return false;
    // The root property can outlive the manager that set it. The second read fails on a dead
    // window, and a reused id does not name itself.
    auto self = longs(dpy, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return self.size() == 1 && self[0] == check[0];
}

// Returns 0 when the query fails, which ends the climb in within().
Window parent_of(Display* dpy, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    return parent;
}

// True when `inner` is `outer` or lies inside it.
bool within(Display* dpy, Window inner, Window outer) {
    Window root = DefaultRootWindow(dpy);
    // The root is never compared, so it counts as neither inside nor around a client; otherwise
    // focus on the root would match every window. The depth limit bounds the round trips, as each
    // step is one query.
    for (int depth = 0; inner && inner != root && depth < 64; ++depth) {
        if (inner == outer) return true;
        inner = parent_of(dpy, inner);
    }
    return false;
}

}  // namespace

Display* open() {
    // Installed before the connection opens, so it covers every later request in the process.
    XSetErrorHandler(ignore_error);
    return XOpenDisplay(nullptr);
}

std::vector<Window> of_process(Display* dpy, unsigned long pid) {
    Window root = DefaultRootWindow(dpy);
    std::vector<Window> stack;  // bottom to top
    if (manager_running(dpy)) {
        // Under a manager the root's children are often frames without the client's properties, so
        // the manager's own client list is read. The fallback list is in mapping order, so its
        // last entry need not be the top-most window.
        auto list = longs(dpy, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
        if (list.empty()) list = longs(dpy, root, "_NET_CLIENT_LIST", XA_WINDOW);
        stack.assign(list.begin(), list.end());
    } else {
        Window r = 0, p = 0, *children = nullptr;
        unsigned int n = 0;
        // XQueryTree lists children bottom to top, the same order as the stacking list.
        if (XQueryTree(dpy, root, &r, &p, &children, &n) && children) {
            for (unsigned int i = 0; i < n; ++i) {
                XWindowAttributes a;
                // Hidden windows are skipped, as are override-redirect ones such as menus and
                // tooltips.
                if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && !a.override_redirect)
                    stack.push_back(children[i]);
            }
        }
        if (children) XFree(children);
    }
    std::vector<Window> out;
    // Walking backwards puts the front window first: for a stack A, B, C where A and C belong to
    // pid, the result is C, A. A window without _NET_WM_PID is left out.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        auto owner = longs(dpy, *it, "_NET_WM_PID", XA_CARDINAL);
        if (owner.size() == 1 && owner[0] == pid) out.push_back(*it);
    }
    return out;
}

std::string title(Display* dpy, Window w) {
    std::string out;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    Atom utf8 = atom(dpy, "UTF8_STRING");
    // The length is in 32-bit units, so 1 << 14 allows 65536 bytes. With format 8, count is in
    // bytes and fits assign directly.
    if (XGetWindowProperty(dpy, w, atom(dpy, "_NET_WM_NAME"), 0, 1 << 14, False, utf8, &actual, &format, &count, &rest,
                           &data) == Success &&
        data && actual == utf8 && format == 8)
        out.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    if (!out.empty()) return out;
    XTextProperty prop{};
    if (XGetWMName(dpy, w, &prop) && prop.value) {
        char** list = nullptr;
        int n = 0;
        // A positive result is the number of characters that could not be converted, and the text
        // is still usable; only negative values are failures.
        if (Xutf8TextPropertyToTextList(dpy, &prop, &list, &n) >= Success && list && n > 0) out = list[0];
        if (list) XFreeStringList(list);
        XFree(prop.value);
    }
    return out;
}

void activate(Display* dpy, Window w) {
    if (manager_running(dpy)) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = atom(dpy, "_NET_ACTIVE_WINDOW");
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;  // source: a pager, which managers obey without focus-stealing rules
        e.xclient.data.l[1] = CurrentTime;
        // The message goes to the root with these two masks because that is where a window manager
        // listens for requests.
        XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        // Mapping comes first because X refuses to focus a window that is not viewable.
        XMapRaised(dpy, w);
        XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    }
    // Sends the queued requests and waits for the server to process them. A manager may still act
    // later, so a caller that needs the focus has to poll has_focus.
    XSync(dpy, False);
}

bool has_focus(Display* dpy, Window w) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    // Neither value is a real window, so there is no tree to climb.
    if (focus == None || focus == PointerRoot) return false;
    // A reparenting manager may hold the focus on the frame around the client.
    return within(dpy, focus, w) || within(dpy, w, focus);
}

bool send_chord(Display* dpy, unsigned long modifier_keysym, unsigned long keysym) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) return false;
    KeyCode mod = XKeysymToKeycode(dpy, modifier_keysym);
    KeyCode key = XKeysymToKeycode(dpy, keysym);
    // Both keycodes are checked before any event is sent, so a missing key cannot leave the
    // modifier held down.
    if (!mod || !key) return false;
    XTestFakeKeyEvent(dpy, mod, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    // The key is released before the modifier, so the application sees the modifier held for the
    // whole keystroke.
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    XTestFakeKeyEvent(dpy, mod, False, CurrentTime);
    XSync(dpy, False);
    return true;
}

}  // namespace xwindows
