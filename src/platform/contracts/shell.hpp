// The only way host logic reaches windows, pages and the event loop.
// The GTK shell (src/platform/linux) implements it; unit tests link a fake in its place.
// Every function may be called from any thread; the shell carries the work to the
// main thread, and queries wait for its answer. An absent label makes every call a no-op.
// Without a window system (the none platform) no window exists: queries answer nothing or
// false, `create` and `hand_script` false, `eval` "Недоступно", `run` fails with "Недоступно";
// the caller's thread counts as the main thread and posted work is dropped.
#pragma once
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// A monitor: frame and work area in physical pixels, with its scale factor.
struct Screen {
    Rect frame;
    Rect work;
    double scale = 1;
};

bool exists(std::string_view label);
bool visible(std::string_view label);
bool focused(std::string_view label);
std::optional<Rect> outer(std::string_view label);  // physical pixels
std::optional<Screen> screen_of(std::string_view label);
std::optional<Screen> primary_screen();
std::optional<std::string> address(std::string_view label);  // the page's current address

// Creates a window of the window table, hidden unless the table says otherwise.
bool create(std::string_view label);
void destroy(std::string_view label);
void show(std::string_view label);
void hide(std::string_view label);
void focus(std::string_view label);
void bring_to_front(std::string_view label);
void set_size(std::string_view label, double width, double height);  // logical points
void set_position(std::string_view label, int x, int y);              // physical pixels
void center(std::string_view label);
void set_keep_above(std::string_view label, bool above);
void set_sticky(std::string_view label, bool sticky);
void start_drag(std::string_view label);
void unminimize(std::string_view label);
// The window holds the keyboard focus of the window system. Unlike `focused`, this stays true
// while a global shortcut's key grab is active, so a shortcut handler can ask it.
bool keyboard_focused(std::string_view label);
// Calls `moved` on the main thread with the window's new outer position (physical pixels) each
// time the window system reports that the window moved. Ends when the window is destroyed.
void on_moved(std::string_view label, std::function<void(int x, int y)> moved);
// Window effects have no X11 equivalent: recorded, nothing else.
void set_effect(std::string_view label, std::string_view material, double radius);

// Hands a page script to a window's page. While a load is under way the new document gets it
// once it is there (a bounded number wait). The answer is the window system's description when the script cannot
// be delivered (the window is gone, its page's process ended, too much waits), nothing once the
// page has it or will get it. Most callers drop the answer: the hooks are optional anyway.
std::optional<std::string> eval(std::string_view label, std::string script);
// Hands a script to a window's page now and again at the start of each later load of it.
void keep_script(std::string_view label, std::string script);
// Delivers an event to the page of a window (the dispatch script of the page API).
void emit(std::string_view label, std::string_view event, std::string payload_json);
// Hands a script to a window's page for evaluation without waiting for it to run;
// false when it cannot be delivered (`eval` without the description).
bool hand_script(std::string_view label, std::string script);

struct Cookie {
    std::string name, value;
};
// The cookies a window's web view would send to `uri`, in the order its cookie store gives
// them; nothing when they cannot be read. Waits for the store, so never on the main thread.
std::optional<std::vector<Cookie>> cookies(std::string_view label, std::string_view uri);

void post_main(std::function<void()> work);
// Runs work once on the main thread after the delay.
void after(unsigned milliseconds, std::function<void()> work);
bool on_main_thread();
// Runs work on the main thread and waits for its result; directly when already there.
template <class F>
auto on_main(F&& work) -> decltype(work()) {
    if (on_main_thread()) return work();
    using R = decltype(work());
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
    auto result = task->get_future();
    post_main([task] { (*task)(); });
    return result.get();
}
// Ends the event loop; the process then exits with this status.
void exit_app(int status);

// Application-level seams the host logic installs before the loop runs.
struct Handlers {
    std::function<bool()> setup;                                   // false ends the process
    std::function<void(const std::vector<std::string>&)> open;     // addresses of an open event
    std::function<void()> activate;                                // a second start without files
    std::function<void()> menu_requested;                          // the menu gesture on the mascot
    std::function<bool(std::string_view label)> close_request;     // true lets the window close
    std::function<void(std::string_view label, const std::string& title)> title_changed;
    std::function<void(std::string_view label)> notice_clicked;     // a click on a page's desktop notification
    // An embedded page as the app would serve it instead, or nothing to serve it as it is.
    std::function<std::optional<std::string>(std::string_view path, std::string_view page)> served;
};
// Builds the shell and runs the event loop; returns only when the application ends.
// On a build failure returns false with the reason in `error`.
bool run(int argc, char** argv, Handlers handlers, std::string& error, int& status);

}  // namespace shell
