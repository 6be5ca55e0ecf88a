// Synthetic input through XTest on a connection of its own, so a step never waits on the
// main loop; pointer through XQueryPointer, key state through XQueryKeymap.
#include "platform/contracts/input.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/contracts/shell.hpp"

namespace input {

namespace {

std::mutex lock;
Display* connection = nullptr;
bool has_xtest = false;

// Typing maps characters onto keycodes that carry no symbol, in turn, so a client that
// reads the keyboard map a little late still sees the right symbol for the key it got.
struct Borrowed {
    KeyCode code;
    KeySym holds;
};
std::vector<Borrowed> borrowed;
bool borrowed_found = false;
std::size_t next_borrowed = 0;
constexpr std::size_t most_borrowed = 16;

Display* display() {
    if (connection) return connection;
    std::string name = shell::on_main([] {
        GdkDisplay* d = gdk_display_get_default();
        const char* n = d ? gdk_display_get_name(d) : nullptr;
        return std::string(n ? n : "");
    });
    connection = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (connection) {
        int event, error, major, minor;
        has_xtest = XTestQueryExtension(connection, &event, &error, &major, &minor);
    }
    return connection;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int whole(double v) { return int(std::lround(v)); }

void find_spare_keycodes(Display* d) {
    borrowed_found = true;
    int low = 0, high = 0, per = 0;
    XDisplayKeycodes(d, &low, &high);
    KeySym* map = XGetKeyboardMapping(d, KeyCode(low), high - low + 1, &per);
    if (!map) return;
    for (int code = high; code >= low && borrowed.size() < most_borrowed; --code) {
        bool empty = true;
        for (int k = 0; k < per; ++k) empty = empty && map[(code - low) * per + k] == NoSymbol;
        if (empty) borrowed.push_back({KeyCode(code), NoSymbol});
    }
    XFree(map);
}

KeySym keysym_of(char32_t c) {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return KeySym(c);
    return KeySym(0x01000000 + c);
}

void set_symbol(Display* d, KeyCode code, KeySym symbol) {
    KeySym both[2] = {symbol, symbol};
    XChangeKeyboardMapping(d, code, 2, both, 1);
}

}  // namespace

bool permitted() {
    std::lock_guard l(lock);
    return display() && has_xtest;
}

// X has no permission prompt for synthetic input: the extension is there or it is not.
void request_permission() {}

bool pointer(Pixel& at) {
    std::lock_guard l(lock);
    Display* d = display();
    if (!d) return false;
    Window root_return, child;
    int rx, ry, wx, wy;
    unsigned mask;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root_return, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    at = {double(rx), double(ry)};
    return true;
}

bool escape_down() {
    std::lock_guard l(lock);
    Display* d = display();
    if (!d) return false;
    char keys[32];
    XQueryKeymap(d, keys);
    KeyCode code = XKeysymToKeycode(d, XK_Escape);
    if (code == 0) code = 9;
    return (keys[code / 8] >> (code % 8)) & 1;
}

bool move(Pixel to) {
    std::lock_guard l(lock);
    Display* d = display();
    if (!d || !has_xtest) return false;
    bool ok = XTestFakeMotionEvent(d, DefaultScreen(d), whole(to.x), whole(to.y), CurrentTime);
    XFlush(d);
    return ok;
}

bool click(Pixel at) {
    std::lock_guard l(lock);
    Display* d = display();
    if (!d || !has_xtest) return false;
    bool ok = XTestFakeMotionEvent(d, DefaultScreen(d), whole(at.x), whole(at.y), CurrentTime) &&
              XTestFakeButtonEvent(d, 1, True, CurrentTime) && XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    return ok;
}

// One line is one click of the wheel: button 4 up, button 5 down.
bool scroll(int lines) {
    std::lock_guard l(lock);
    Display* d = display();
    if (!d || !has_xtest) return false;
    unsigned button = lines > 0 ? 4 : 5;
    bool ok = true;
    for (int i = 0; i < std::abs(lines) && ok; ++i)
        ok = XTestFakeButtonEvent(d, button, True, CurrentTime) && XTestFakeButtonEvent(d, button, False, CurrentTime);
    XSync(d, False);
    return ok;
}

bool key(char32_t character) {
    std::lock_guard l(lock);
    Display* d = display();
    if (!d || !has_xtest) return false;
    if (!borrowed_found) find_spare_keycodes(d);
    if (borrowed.empty()) return false;
    KeySym symbol = keysym_of(character);
    Borrowed* use = nullptr;
    for (auto& b : borrowed)
        if (b.holds == symbol) use = &b;
    if (!use) {
        use = &borrowed[next_borrowed++ % borrowed.size()];
        set_symbol(d, use->code, symbol);
        use->holds = symbol;
        XSync(d, False);
        pause(3);  // clients re-read the map when told it changed; give them the moment
    }
    bool ok = XTestFakeKeyEvent(d, use->code, True, CurrentTime) && XTestFakeKeyEvent(d, use->code, False, CurrentTime);
    XSync(d, False);
    pause(2);
    return ok;
}

void end_typing() {
    std::lock_guard l(lock);
    if (!connection) return;
    bool any = false;
    for (auto& b : borrowed) any = any || b.holds != NoSymbol;
    if (!any) return;
    pause(60);  // the last keys are still being read against the borrowed symbols
    for (auto& b : borrowed) {
        if (b.holds == NoSymbol) continue;
        set_symbol(connection, b.code, NoSymbol);
        b.holds = NoSymbol;
    }
    XSync(connection, False);
    // Every change of the map is announced to all clients, this one too; nothing here reads
    // events, so drop them rather than let them pile up.
    XEvent ignored;
    while (XPending(connection)) XNextEvent(connection, &ignored);
}

}  // namespace input
