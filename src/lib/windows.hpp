// The window table: every attribute of the four windows, as data the shell walks.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace windows {

enum class Nav { shell_default, local_only, chat };
enum class Floats { yes, pin, no };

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
    bool shell_drops;    // the shell handles file drops itself
    bool throttled;      // background throttling of the page (shell default)
    Nav nav;
    bool own_process;    // a web process of its own (the chat window may show the service page)
    bool escape_closes = false;  // an Escape the page leaves alone closes the window
};

const std::vector<Entry>& table();
const Entry* find(std::string_view label);

// Page scripts installed before every load of the window's page, in order.
std::vector<std::string> page_scripts(std::string_view label);

}  // namespace windows
