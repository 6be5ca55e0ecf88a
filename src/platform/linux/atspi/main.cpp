// Interface helper: presses one named control of an application's front window, or sends a browser key.
// Arguments: value, target, op ("click" or "nav"). Exit 0 only when exactly one control was pressed,
// or the key went to a listed browser; every other outcome exits non-zero with nothing printed.
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <atspi/atspi.h>
#include <gio/gio.h>

#include "platform/linux/session_bus.hpp"
#include "xwindows.hpp"

namespace {

constexpr int fail_status = 1;
constexpr int usage_status = 2;
constexpr useconds_t settle_us = 180'000;  // after activation, before acting
constexpr int focus_polls = 40;            // then up to 40 × 20 ms for the key's window to hold the focus
constexpr useconds_t focus_poll_us = 20'000;
// A window larger than this cannot be examined in time; a count we cannot finish proves nothing.
constexpr std::size_t node_budget = 60'000;

struct Unref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

// A GError slot that frees itself; `failed()` says whether the last call set it.
struct Err {
    GError* e = nullptr;
    ~Err() { g_clear_error(&e); }
    GError** out() {
        g_clear_error(&e);
        return &e;
    }
    bool failed() const { return e != nullptr; }
};

// Owns a string returned by libatspi.
std::optional<std::string> take(gchar* s, const Err& err) {
    if (err.failed() || !s) {
        g_free(s);
        return std::nullopt;
    }
    std::string out(s);
    g_free(s);
    return out;
}

// Names compare without regard to letter case, in one Unicode normal form.
std::string fold(std::string_view s) {
    gchar* nfc = g_utf8_normalize(s.data(), static_cast<gssize>(s.size()), G_NORMALIZE_DEFAULT_COMPOSE);
    if (!nfc) return {};
    gchar* folded = g_utf8_casefold(nfc, -1);
    gchar* again = g_utf8_normalize(folded, -1, G_NORMALIZE_DEFAULT_COMPOSE);
    std::string out = again ? again : "";
    g_free(again);
    g_free(folded);
    g_free(nfc);
    return out;
}

// The browsers whose keys are known, by application name.
constexpr std::array<std::string_view, 7> browsers = {
    "Firefox", "Chromium", "Google Chrome", "Brave", "Microsoft Edge", "Yandex", "Vivaldi"};

struct Chord {
    std::string_view value;
    unsigned long modifier;
    unsigned long key;
};
constexpr std::array<Chord, 4> chords = {{
    {"tab", XK_Control_L, XK_t},
    {"refresh", XK_Control_L, XK_r},
    {"back", XK_Alt_L, XK_Left},
    {"forward", XK_Alt_L, XK_Right},
}};

// Roles a press may reach: buttons (link buttons report as these), links, check boxes, radios, tabs.
constexpr std::array<AtspiRole, 5> pressable = {ATSPI_ROLE_PUSH_BUTTON, ATSPI_ROLE_LINK, ATSPI_ROLE_CHECK_BOX,
                                                ATSPI_ROLE_RADIO_BUTTON, ATSPI_ROLE_PAGE_TAB};

// Action names that mean a whole press, best first; a bare "press" in GTK only holds the button down,
// so it comes after "click" and "activate".
constexpr std::array<std::string_view, 5> press_names = {"click", "activate", "press", "jump", "toggle"};

// libatspi ends the process when no accessibility bus can be reached; look for one first,
// the way it does: the address in the environment, on the root window, or from the session bus.
bool bus_reachable(Display* dpy) {
    const char* env = g_getenv("AT_SPI_BUS_ADDRESS");
    if (env && *env) return true;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    Atom prop = XInternAtom(dpy, "AT_SPI_BUS", True);
    bool on_root = prop != None &&
                   XGetWindowProperty(dpy, DefaultRootWindow(dpy), prop, 0, 1024, False, XA_STRING, &actual,
                                      &format, &count, &rest, &data) == Success &&
                   data && count > 0;
    if (data) XFree(data);
    if (on_root) return true;
    Err err;
    auto session = session_bus::connect();
    if (!session) return false;
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(session.get(), "org.a11y.Bus", "/org/a11y/bus",
                                                            "org.a11y.Bus", "GetAddress", nullptr,
                                                            G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000,
                                                            nullptr, err.out());
    g_dbus_connection_close_sync(session.get(), nullptr, nullptr);
    return reply != nullptr;
}

bool has_state(AtspiAccessible* a, AtspiStateType state) {
    Ref<AtspiStateSet> set(atspi_accessible_get_state_set(a));
    return set && atspi_state_set_contains(set.get(), state);
}

std::vector<Ref<AtspiAccessible>> children(AtspiAccessible* a) {
    std::vector<Ref<AtspiAccessible>> out;
    Err err;
    int n = atspi_accessible_get_child_count(a, err.out());
    if (err.failed()) return out;
    for (int i = 0; i < n; ++i) {
        Ref<AtspiAccessible> c(atspi_accessible_get_child_at_index(a, i, err.out()));
        if (c && !err.failed()) out.push_back(std::move(c));
    }
    return out;
}

std::optional<std::string> name_of(AtspiAccessible* a) {
    Err err;
    gchar* s = atspi_accessible_get_name(a, err.out());
    return take(s, err);
}

struct Front {
    Ref<AtspiAccessible> app;
    Ref<AtspiAccessible> window;
    Window xid = 0;  // 0 when no X window could be tied to it
};

unsigned long pid_of(AtspiAccessible* app) {
    Err err;
    guint pid = atspi_accessible_get_process_id(app, err.out());
    return err.failed() ? 0 : pid;
}

// Among an application's top-levels titled `title`: the active one, else a showing one, else the first.
Ref<AtspiAccessible> titled(AtspiAccessible* app, const std::string& title) {
    Ref<AtspiAccessible> best;
    int best_rank = -1;
    for (auto& w : children(app)) {
        auto name = name_of(w.get());
        if (!name || *name != title) continue;
        int rank = has_state(w.get(), ATSPI_STATE_ACTIVE) ? 2 : has_state(w.get(), ATSPI_STATE_SHOWING) ? 1 : 0;
        if (rank > best_rank) {
            best_rank = rank;
            best = std::move(w);
        }
    }
    return best;
}

// The application's front window: its top-most X window that has an accessible top-level of the same
// title; without one, the active top-level, else the first showing one.
bool find_front(Display* dpy, Front& front) {
    unsigned long pid = pid_of(front.app.get());
    if (pid) {
        for (Window xid : xwindows::of_process(dpy, pid)) {
            if (auto w = titled(front.app.get(), xwindows::title(dpy, xid))) {
                front.window = std::move(w);
                front.xid = xid;
                return true;
            }
        }
    }
    Ref<AtspiAccessible> showing;
    for (auto& w : children(front.app.get())) {
        if (has_state(w.get(), ATSPI_STATE_ACTIVE)) {
            front.window = std::move(w);
            return true;
        }
        if (!showing && has_state(w.get(), ATSPI_STATE_SHOWING)) showing = std::move(w);
    }
    front.window = std::move(showing);
    return front.window != nullptr;
}

// The application of the focused window (the top-level in the active state) and that window.
bool focused_front(Display* dpy, Front& front) {
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return false;
    for (auto& app : children(desktop.get())) {
        for (auto& w : children(app.get())) {
            if (!has_state(w.get(), ATSPI_STATE_ACTIVE)) continue;
            front.app = std::move(app);
            front.window = std::move(w);
            auto title = name_of(front.window.get());
            if (unsigned long pid = pid_of(front.app.get()); pid && title) {
                for (Window xid : xwindows::of_process(dpy, pid)) {
                    if (xwindows::title(dpy, xid) == *title) {
                        front.xid = xid;
                        break;
                    }
                }
            }
            return true;
        }
    }
    return false;
}

// The first application whose name equals the target, and its front window.
bool named_front(Display* dpy, const std::string& target, Front& front) {
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return false;
    const std::string wanted = fold(target);
    for (auto& app : children(desktop.get())) {
        auto name = name_of(app.get());
        if (!name || fold(*name) != wanted) continue;
        front.app = std::move(app);
        return find_front(dpy, front);
    }
    return false;
}

bool has_pressable_role(AtspiAccessible* a) {
    Err err;
    AtspiRole role = atspi_accessible_get_role(a, err.out());
    if (err.failed()) return false;
    for (AtspiRole r : pressable)
        if (r == role) return true;
    return false;
}

// An element of a pressable role matches when its name, or else its description, equals the wanted text.
bool named(AtspiAccessible* a, const std::string& wanted) {
    auto name = name_of(a);
    if (!name) return false;
    if (fold(*name) == wanted) return true;
    Err err;
    auto description = take(atspi_accessible_get_description(a, err.out()), err);
    return description && fold(*description) == wanted;
}

// Every element of the window at any depth, walked node by node; nothing when the budget runs out.
std::optional<std::vector<Ref<AtspiAccessible>>> walk_matches(AtspiAccessible* window, const std::string& wanted) {
    std::vector<Ref<AtspiAccessible>> found;
    std::vector<Ref<AtspiAccessible>> pending = children(window);
    std::size_t seen = 0;
    while (!pending.empty()) {
        if (++seen > node_budget) return std::nullopt;
        Ref<AtspiAccessible> node = std::move(pending.back());
        pending.pop_back();
        for (auto& c : children(node.get())) pending.push_back(std::move(c));
        if (has_pressable_role(node.get()) && named(node.get(), wanted)) found.push_back(std::move(node));
    }
    return found;
}

// The same search asked of the application in one call through its collection interface, which
// is several times faster on large windows; nothing when the application does not offer it.
std::optional<std::vector<Ref<AtspiAccessible>>> collection_matches(AtspiAccessible* window,
                                                                   const std::string& wanted) {
    Ref<AtspiCollection> collection(atspi_accessible_get_collection_iface(window));
    if (!collection) return std::nullopt;
    GArray* roles = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
    g_array_append_vals(roles, pressable.data(), pressable.size());
    Ref<AtspiStateSet> no_states(atspi_state_set_new(nullptr));
    Ref<AtspiMatchRule> rule(atspi_match_rule_new(no_states.get(), ATSPI_Collection_MATCH_NONE, nullptr,
                                                  ATSPI_Collection_MATCH_NONE, roles, ATSPI_Collection_MATCH_ANY,
                                                  nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
    g_array_unref(roles);
    Err err;
    GArray* hits = atspi_collection_get_matches(collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                0, TRUE, err.out());
    if (!hits || err.failed()) {
        if (hits) g_array_unref(hits);
        return std::nullopt;
    }
    std::vector<Ref<AtspiAccessible>> all;
    for (guint i = 0; i < hits->len; ++i) all.emplace_back(g_array_index(hits, AtspiAccessible*, i));
    g_array_unref(hits);
    if (all.size() > node_budget) return std::nullopt;
    std::vector<Ref<AtspiAccessible>> found;
    for (auto& a : all)
        if (named(a.get(), wanted)) found.push_back(std::move(a));
    return found;
}

// The elements of the window that match; nothing when the window could not be examined to the end.
std::optional<std::vector<Ref<AtspiAccessible>>> find_matches(AtspiAccessible* window, const std::string& value) {
    const std::string wanted = fold(value);
    // Tests set IRTA_ATSPI_WALK to exercise the node-by-node walk that other toolkits need.
    if (!g_getenv("IRTA_ATSPI_WALK"))
        if (auto found = collection_matches(window, wanted)) return found;
    return walk_matches(window, wanted);
}

// Picks the action that performs a whole press; the first one when none has a known name.
int press_action(AtspiAction* action, int count) {
    for (std::string_view want : press_names) {
        for (int i = 0; i < count; ++i) {
            Err err;
            auto name = take(atspi_action_get_action_name(action, i, err.out()), err);
            if (name && g_ascii_strcasecmp(name->c_str(), std::string(want).c_str()) == 0) return i;
        }
    }
    return 0;
}

// Presses through the element's action; a tab without one is selected through its parent.
// A disabled control is not pressed: its action would report success and do nothing.
bool press(AtspiAccessible* a) {
    if (!has_state(a, ATSPI_STATE_ENABLED) && !has_state(a, ATSPI_STATE_SENSITIVE)) return false;
    Err err;
    if (Ref<AtspiAction> action{atspi_accessible_get_action_iface(a)}) {
        int count = atspi_action_get_n_actions(action.get(), err.out());
        if (!err.failed() && count > 0) {
            bool done = atspi_action_do_action(action.get(), press_action(action.get(), count), err.out());
            return done && !err.failed();
        }
    }
    Ref<AtspiAccessible> parent(atspi_accessible_get_parent(a, err.out()));
    if (!parent || err.failed()) return false;
    Ref<AtspiSelection> selection(atspi_accessible_get_selection_iface(parent.get()));
    if (!selection) return false;
    int index = atspi_accessible_get_index_in_parent(a, err.out());
    if (err.failed() || index < 0) return false;
    bool done = atspi_selection_select_child(selection.get(), index, err.out());
    return done && !err.failed();
}

bool is_browser(AtspiAccessible* app) {
    auto name = name_of(app);
    if (!name) return false;
    const std::string folded = fold(*name);
    for (std::string_view b : browsers)
        if (fold(b) == folded) return true;
    return false;
}

bool wait_focus(Display* dpy, Window xid) {
    for (int i = 0; i < focus_polls; ++i) {
        if (xwindows::has_focus(dpy, xid)) return true;
        usleep(focus_poll_us);
    }
    return false;
}

int run(const std::string& value, const std::string& target, const std::string& op) {
    const Chord* chord = nullptr;
    if (op == "nav") {
        for (const Chord& c : chords)
            if (c.value == value) chord = &c;
        if (!chord) return usage_status;
    } else if (op != "click") {
        return usage_status;
    }
    if (value.empty() || !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr) ||
        !g_utf8_validate(target.data(), static_cast<gssize>(target.size()), nullptr))
        return fail_status;

    // Without a session bus the environment names, libatspi's libdbus would start one through
    // dbus-launch from PATH; named here, it connects to that one or fails.
    std::string bus = session_bus::address();
    if (bus.empty()) return fail_status;
    g_setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), TRUE);
    Display* dpy = xwindows::open();
    if (!dpy || !bus_reachable(dpy)) return fail_status;
    if (atspi_init() > 1) return fail_status;  // 1: already initialised

    Front front;
    if (!(target.empty() ? focused_front(dpy, front) : named_front(dpy, target, front))) return fail_status;
    if (front.xid) xwindows::activate(dpy, front.xid);
    usleep(settle_us);

    if (chord) {
        // The key goes to whichever window holds the focus, so it must be the browser's.
        if (!is_browser(front.app.get()) || !front.xid || !wait_focus(dpy, front.xid)) return fail_status;
        return xwindows::send_chord(dpy, chord->modifier, chord->key) ? 0 : fail_status;
    }
    auto found = find_matches(front.window.get(), value);
    if (!found || found->size() != 1) return fail_status;
    return press(found->front().get()) ? 0 : fail_status;
}

}  // namespace

int main(int argc, char** argv) {
    // A crash inside the accessibility library is a failed run, not a core file.
    struct rlimit no_core {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (argc != 4) return usage_status;
    return run(argv[1], argv[2], argv[3]);
}
