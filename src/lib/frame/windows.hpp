// The window table's row: every attribute of a window, as data the shell walks. The rows
// themselves are the composition's (src/app/window_table.cpp).
#pragma once
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace windows {

enum class Nav { shell_default, local_only, chat };
enum class Floats { yes, pin, no };
// Which pages of the window get the page API: the local pages only, or the service chat page too.
enum class Origin { local, service };

// What a close request on the window does: it is hidden (after a script tells a window of it,
// when that window exists), or it closes and is gone.
struct Closing {
    bool closes = false;
    std::string_view tell;    // the window told, "" for none
    std::string_view script;  // what it is told
};

struct Entry {
    std::string_view label;
    std::string_view page;   // path under the local asset origin
    std::string_view title;
    double width, height;            // logical points at creation
    double min_width, min_height;    // 0: none
    bool resizable;
    bool decorated;
    bool transparent;
    bool shadow;
    Floats above;
    bool visible_at_creation;
    bool focus_at_creation;
    std::string_view material;  // glass effect at creation ("" for none)
    std::string_view fallback;
    double radius;
    bool shell_drops;    // a dropped file never replaces the page
    bool throttled;      // background throttling of the page (shell default)
    Nav nav;
    bool own_process;    // a web process of its own (the chat window may show the service page)
    bool escape_closes = false;  // an Escape the page leaves alone closes the window
    Closing close;
    bool events = true;          // the page may listen for and emit events
    Origin bridge = Origin::local;
    // Files dropped from other applications: the page script for their addresses (the shell takes
    // such drops and reads them off the main thread), or nullptr to leave drops to the page.
    std::string (*drops)(const std::vector<std::string>& uris) = nullptr;
    // Scripts installed before every load of the page, in order; nullptr for none.
    std::vector<std::string> (*scripts)() = nullptr;
};

// The four rows (window_table.cpp).
const std::vector<Entry>& table();
const Entry* find(std::string_view label);

// Whether the windows of Floats::pin float above other windows (the quick panel's pin). Any thread.
inline std::atomic<bool> PIN{true};
// Whether a new window of this row floats above the others.
bool above(const Entry& entry);

}  // namespace windows
