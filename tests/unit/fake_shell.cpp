// The fake shell linked into the unit tests in place of the GTK shell.
#include "fake_shell.hpp"

#include <algorithm>

#include "lib/helpers/later.hpp"
#include "lib/frame/windows.hpp"

namespace fake {

// Windows are records in one shared State behind one mutex, and shell calls change them and append
// to `log` or `scripts` for tests to read. create() adds a record using the window table, most
// later calls find it through with(), and destroy() erases it. The mutex is not recursive, so code
// running under it uses state() and note() and must not call a shell function that locks. reset()
// returns everything to the starting state between tests.
State& state() {
    static State s;
    return s;
}

void reset() {
    // A timer left running by one test would fire into the next one: none runs unless a
    // test takes the timers over (timers.hpp).
    later::take_over([](std::chrono::milliseconds, later::Work) {});
    // The mutex makes State impossible to assign as a whole, so each field is cleared by hand, and
    // a new field needs its own line here.
    auto& s = state();
    std::lock_guard l(s.lock);
    s.windows.clear();
    s.log.clear();
    s.scripts.clear();
    s.fail_create.clear();
    s.undeliverable.clear();
    s.primary = {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1};
    s.exit_status = -1;
    s.moved.clear();
    s.timers.clear();
    s.cookies.reset();
    s.cookie_reads.clear();
}

// Events sent with emit() are in this list too, as "emit <event> <payload>".
std::vector<std::string> scripts_in(const std::string& label) {
    auto& s = state();
    std::lock_guard l(s.lock);
    std::vector<std::string> r;
    for (auto& [w, script] : s.scripts)
        if (w == label) r.push_back(script);
    return r;
}

bool logged(const std::string& entry) {
    auto& s = state();
    std::lock_guard l(s.lock);
    // Whole entries are compared: "hide quick" matches, "hide" alone does not.
    return std::find(s.log.begin(), s.log.end(), entry) != s.log.end();
}

}  // namespace fake

namespace shell {

using fake::state;

// Runs `f` under the lock with the window's record, or with nullptr when the label is unknown. The
// pointer must not outlive the call, since another thread may erase the record afterwards.
template <class F>
static auto with(std::string_view label, F f) {
    auto& s = state();
    std::lock_guard l(s.lock);
    auto it = s.windows.find(std::string(label));
    return f(it == s.windows.end() ? nullptr : &it->second);
}

// Takes no lock: the caller must already hold it.
static void note(std::string entry) { state().log.push_back(std::move(entry)); }

bool exists(std::string_view label) { return with(label, [](fake::Window* w) { return w != nullptr; }); }
bool visible(std::string_view label) { return with(label, [](fake::Window* w) { return w && w->visible; }); }
bool focused(std::string_view label) { return with(label, [](fake::Window* w) { return w && w->focused; }); }
std::optional<Rect> outer(std::string_view label) {
    return with(label, [](fake::Window* w) { return w ? std::optional<Rect>(w->rect) : std::nullopt; });
}
std::optional<Screen> screen_of(std::string_view label) {
    // Any window that exists is reported to be on the primary screen.
    return with(label, [](fake::Window* w) { return w ? std::optional<Screen>(state().primary) : std::nullopt; });
}
std::optional<Screen> primary_screen() {
    std::lock_guard l(state().lock);
    return state().primary;
}
std::optional<std::string> address(std::string_view label) {
    return with(label, [](fake::Window* w) { return w ? std::optional<std::string>(w->address) : std::nullopt; });
}

bool create(std::string_view label) {
    auto& s = state();
    std::lock_guard l(s.lock);
    std::string key(label);
    // Scripted failures are tested before the window table, and neither kind of failure leaves a
    // "create" entry in the log.
    if (std::find(s.fail_create.begin(), s.fail_create.end(), key) != s.fail_create.end()) return false;
    const auto* entry = windows::find(label);
    if (!entry) return false;
    // Creating a label again reuses its record: visibility, address and rectangle are overwritten,
    // while focus, `above` and `stays_hidden` keep their values.
    auto& w = s.windows[key];
    w.visible = entry->visible_at_creation;
    w.address = "irta://localhost/" + std::string(entry->page);
    w.rect = {0, 0, int(entry->width), int(entry->height)};
    note("create " + key);
    return true;
}

// `#name` turns the function's name into the log text, so show("quick") logs "show quick". The
// entry is written even when the window does not exist; the body runs just when it does.
#define FAKE_OP(name, body)                                                   \
    void name(std::string_view label) {                                       \
        with(label, [&](fake::Window* w) {                                    \
            note(std::string(#name " ") + std::string(label));                \
            if (w) { body; }                                                  \
        });                                                                   \
    }
// A window marked `stays_hidden` remains invisible although the call is logged, so tests can tell
// a request from its effect.
FAKE_OP(show, w->visible = !w->stays_hidden)
FAKE_OP(hide, w->visible = false; w->focused = false)
FAKE_OP(focus, w->focused = true)
FAKE_OP(bring_to_front, w->visible = true)
FAKE_OP(center, (void)0)
FAKE_OP(start_drag, (void)0)
FAKE_OP(unminimize, (void)0)
#undef FAKE_OP

bool keyboard_focused(std::string_view label) {
    return with(label, [](fake::Window* w) { return w && w->focused; });
}
void on_moved(std::string_view label, std::function<void(int x, int y)> moved) {
    std::lock_guard l(state().lock);
    // One subscriber is kept per label, and a later one replaces it. set_position() does not call
    // it; a test invokes it from `moved`.
    state().moved[std::string(label)] = std::move(moved);
}

void destroy(std::string_view label) {
    auto& s = state();
    std::lock_guard l(s.lock);
    note("destroy " + std::string(label));
    // The move subscriber for this label stays until reset().
    s.windows.erase(std::string(label));
}
void set_size(std::string_view label, double width, double height) {
    with(label, [&](fake::Window* w) {
        // Fractions are cut off, so 360.9 by 200 is logged as 360x200.
        note("size " + std::string(label) + " " + std::to_string(int(width)) + "x" + std::to_string(int(height)));
        if (w) w->rect.width = int(width), w->rect.height = int(height);
    });
}
void set_position(std::string_view label, int x, int y) {
    with(label, [&](fake::Window* w) {
        note("position " + std::string(label) + " " + std::to_string(x) + "," + std::to_string(y));
        if (w) w->rect.x = x, w->rect.y = y;
    });
}
void set_keep_above(std::string_view label, bool above) {
    with(label, [&](fake::Window* w) {
        note("above " + std::string(label) + (above ? " on" : " off"));
        if (w) w->above = above;
    });
}
void set_sticky(std::string_view label, bool sticky) {
    with(label, [&](fake::Window* w) { if (w) w->sticky = sticky; });
}
void set_effect(std::string_view label, std::string_view material, double radius) {
    with(label, [&](fake::Window* w) {
        // Effects and the sticky flag are not logged; they can be read from the window record
        // alone.
        if (w) w->effect = material, w->radius = radius;
    });
}
std::optional<std::string> eval(std::string_view label, std::string script) {
    std::optional<std::string> error;
    with(label, [&](fake::Window* w) {
        // A missing window takes precedence over a scripted refusal. The script is stored when
        // neither applies, and an empty result then means success.
        auto refused = state().undeliverable.find(std::string(label));
        // Logged, so a test can tell that a script was tried on a window that is not there.
        if (!w) error = "no window", note("eval " + std::string(label) + " (no window)");
        else if (refused != state().undeliverable.end()) error = refused->second;
        else state().scripts.emplace_back(std::string(label), std::move(script));
    });
    return error;
}
// Unlike eval(), this ignores `undeliverable` and leaves no trace when the window is missing.
void keep_script(std::string_view label, std::string script) {
    with(label, [&](fake::Window* w) {
        if (w) note("keep_script " + std::string(label)), state().scripts.emplace_back(std::string(label), std::move(script));
    });
}
void emit(std::string_view label, std::string_view event, std::string payload_json) {
    with(label, [&](fake::Window* w) {
        if (w) state().scripts.emplace_back(std::string(label), "emit " + std::string(event) + " " + payload_json);
    });
}
bool hand_script(std::string_view label, std::string script) { return !eval(label, std::move(script)); }
std::optional<std::vector<Cookie>> cookies(std::string_view label, std::string_view uri) {
    auto& s = state();
    std::lock_guard l(s.lock);
    // The address is noted before the window is looked up, so a read on a missing window counts as
    // well. The same cookies are returned whatever the address.
    s.cookie_reads.emplace_back(uri);
    if (!s.windows.count(std::string(label))) return std::nullopt;
    return s.cookies;
}
// Work runs at once on the calling thread, with no lock taken here, so it may call shell functions
// itself.
void post_main(std::function<void()> work) { work(); }
void after(unsigned milliseconds, std::function<void()> work) {
    std::lock_guard l(state().lock);
    // Nothing fires by itself. A test runs the stored work, and must not hold the lock if that
    // work calls the shell.
    state().timers.emplace_back(milliseconds, std::move(work));
}
bool on_main_thread() { return true; }
void exit_app(int status) {
    std::lock_guard l(state().lock);
    // The process carries on; a value of -1 means no other status has been stored since the reset.
    state().exit_status = status;
}
bool run(int, char**, Handlers, std::string& error, int&) {
    error = "fake shell";
    return false;
}

}  // namespace shell
