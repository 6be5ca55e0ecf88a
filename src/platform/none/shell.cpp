// No window system: no window exists, pages cannot be reached, and the loop never starts.
#include "platform/contracts/shell.hpp"

#include "platform/none/none.hpp"

namespace shell {

// Queries answer at once with false or nothing, and commands return without acting, so callers may
// use them in any order and no state is kept. Callbacks passed in are destroyed without being
// called. Only eval and run give a reason in words.
bool exists(std::string_view) { return false; }
bool visible(std::string_view) { return false; }
bool focused(std::string_view) { return false; }
std::optional<Rect> outer(std::string_view) { return std::nullopt; }
std::optional<Screen> screen_of(std::string_view) { return std::nullopt; }
std::optional<Screen> primary_screen() { return std::nullopt; }
std::optional<std::string> address(std::string_view) { return std::nullopt; }

bool create(std::string_view) { return false; }
void destroy(std::string_view) {}
void show(std::string_view) {}
void hide(std::string_view) {}
void focus(std::string_view) {}
void bring_to_front(std::string_view) {}
void set_size(std::string_view, double, double) {}
void set_position(std::string_view, int, int) {}
void center(std::string_view) {}
void set_keep_above(std::string_view, bool) {}
void set_sticky(std::string_view, bool) {}
void start_drag(std::string_view) {}
void unminimize(std::string_view) {}
bool keyboard_focused(std::string_view) { return false; }
void on_moved(std::string_view, std::function<void(int, int)>) {}
void set_effect(std::string_view, std::string_view, double) {}

// A filled answer is the failure here: nullopt, as the queries above return it, would tell the
// caller that the page has the script.
std::optional<std::string> eval(std::string_view, std::string) { return std::string(none::unavailable); }
void emit(std::string_view, std::string_view, std::string) {}
void keep_script(std::string_view, std::string) {}
bool hand_script(std::string_view, std::string) { return false; }
std::optional<std::vector<Cookie>> cookies(std::string_view, std::string_view) { return std::nullopt; }

// There is no loop to carry work to; the caller's thread is the only one there is.
void post_main(std::function<void()>) {}
void after(unsigned, std::function<void()>) {}
// True makes on_main run its work directly on the calling thread. With false it would hand the
// task to post_main, which drops it, and then wait forever for the result.
bool on_main_thread() { return true; }
void exit_app(int) {}

// The handlers are never called, setup included.
bool run(int, char**, Handlers, std::string& error, int& status) {
    error = none::unavailable;
    status = 1;
    return false;
}

}  // namespace shell
