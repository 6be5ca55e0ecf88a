// The window table and the page scripts installed in each window before load.
#include "lib/windows.hpp"

#include "lib/page_scripts.hpp"

namespace windows {

const std::vector<Entry>& table() {
    static const std::vector<Entry> t = {
        {"mascot", "index.html", "Ирта", 104, 104, 0, 0, false, false, true, false, Floats::yes,
         true, false, "", "", 0, false, true, Nav::shell_default, false},
        {"quick", "quick.html", "Ирта · Быстрый вопрос", 438, 68, 330, 68, true, false, true, false,
         Floats::pin, false, false, "liquid-glass-regular", "popover", 34, false, false,
         Nav::local_only, false},
        // The chat window and the studio are transparent only for a glass material, which X11 does
        // not have: see-through, they would show the desktop behind their pages and take its clicks.
        {"main", "client/app.html", "Ирта AI", 1120, 780, 380, 540, true, true, false, true, Floats::no,
         false, false, "liquid-glass-regular", "sidebar", 12, true, false, Nav::chat, true},
        {"appearance", "appearance.html", "Студия Ирты", 385, 460, 0, 0, false, false, false, false,
         Floats::pin, false, false, "liquid-glass-regular", "popover", 30, true, true,
         Nav::local_only, false, true},
    };
    return t;
}

const Entry* find(std::string_view label) {
    for (const auto& s : table())
        if (s.label == label) return &s;
    return nullptr;
}

std::vector<std::string> page_scripts(std::string_view label) {
    // No glass material on X11, so glassMac is never set here.
    if (label == "quick") return {"window.irtaNative=true"};
    if (label == "main") return {page_scripts::chat_start(), page_scripts::appearance_hook()};
    return {};
}

}  // namespace windows
