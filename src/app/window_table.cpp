// The window table: the four windows, what closing each does and what its page may do.
#include "lib/frame/page_scripts.hpp"
#include "lib/frame/windows.hpp"
#include "lib/window/quick_drop.hpp"

namespace windows {

// No glass material on X11, so glassMac is never set here.
static std::vector<std::string> quick_scripts() { return {"window.irtaNative=true"}; }
static std::vector<std::string> chat_scripts() { return {page_scripts::chat_start(), page_scripts::appearance_hook()}; }

const std::vector<Entry>& table() {
    static const std::vector<Entry> t = {
        {.label = "mascot", .page = "index.html", .title = "Ирта",
         .width = 104, .height = 104, .min_width = 0, .min_height = 0,
         .resizable = false, .decorated = false, .transparent = true, .shadow = false, .above = Floats::yes,
         .visible_at_creation = true, .focus_at_creation = false,
         .material = "", .fallback = "", .radius = 0,
         .shell_drops = false, .throttled = true, .nav = Nav::shell_default, .own_process = false,
         .close = {.tell = "mascot", .script = "window.pausePet?.(true)"}},
        {.label = "quick", .page = "quick.html", .title = "Ирта · Быстрый вопрос",
         .width = 438, .height = 68, .min_width = 330, .min_height = 68,
         .resizable = true, .decorated = false, .transparent = true, .shadow = false, .above = Floats::pin,
         .visible_at_creation = false, .focus_at_creation = false,
         .material = "liquid-glass-regular", .fallback = "popover", .radius = 34,
         .shell_drops = false, .throttled = false, .nav = Nav::local_only, .own_process = false,
         .close = {.tell = "quick", .script = "window.stopRecording15?.()"},
         .drops = app::dropped, .scripts = quick_scripts},
        // The chat window and the studio are transparent only for a glass material, which X11 does
        // not have: see-through, they would show the desktop behind their pages and take its clicks.
        {.label = "main", .page = "client/app.html", .title = "Ирта AI",
         .width = 1120, .height = 780, .min_width = 380, .min_height = 540,
         .resizable = true, .decorated = true, .transparent = false, .shadow = true, .above = Floats::no,
         .visible_at_creation = false, .focus_at_creation = false,
         .material = "liquid-glass-regular", .fallback = "sidebar", .radius = 12,
         .shell_drops = true, .throttled = false, .nav = Nav::chat, .own_process = true,
         .close = {.tell = "quick", .script = "window.endDesktop16?.()"},
         .bridge = Origin::service, .scripts = chat_scripts},
        {.label = "appearance", .page = "appearance.html", .title = "Студия Ирты",
         .width = 385, .height = 460, .min_width = 0, .min_height = 0,
         .resizable = false, .decorated = false, .transparent = false, .shadow = false, .above = Floats::pin,
         .visible_at_creation = false, .focus_at_creation = false,
         .material = "liquid-glass-regular", .fallback = "popover", .radius = 30,
         .shell_drops = true, .throttled = true, .nav = Nav::local_only, .own_process = true,
         .escape_closes = true, .close = {.closes = true}, .events = false},
    };
    return t;
}

}  // namespace windows
