// The quick panel host side: quick, position_quick, hide_panel, widget_action and drop_preview.
#include "lib/window/quick.hpp"

#include <algorithm>
#include <array>
#include <string>
#include "lib/helpers/later.hpp"

#include "lib/frame/windows.hpp"
#include "lib/helpers/utf8.hpp"
#include "platform/contracts/primary.hpp"
#include "lib/window/chat.hpp"
#include "lib/window/mascot.hpp"

namespace app {

// Side placement constants in points.
static constexpr int gap_points = 12, half_points = 52;

void hide_panel(std::string_view label) {
    if (!shell::exists(label)) return;
    const windows::Entry* w = windows::find(label);
    if (w && w->close.closes) return shell::destroy(label);
    // A window that tells itself of its close (its recording stops) is told here too.
    if (w && w->close.tell == label) shell::eval(label, std::string(w->close.script));
    shell::hide(label);
}

std::pair<int, int> side_place(const shell::Rect& mascot, const shell::Screen& screen, int w, int h) {
    const double s = screen.scale;
    const int gap = int(gap_points * s), m = int(mascot_points * s), half = int(half_points * s);
    const shell::Rect& work = screen.work;
    const int left = mascot.x - work.x;
    const int right = work.width - left - m;
    int x = mascot.x - w - gap;
    if (left < w + gap && left <= right) x = mascot.x + m + gap;
    int y = mascot.y + half - h / 2;
    x = std::clamp(x, work.x, work.x + std::max(work.width - w, 0));
    y = std::clamp(y, work.y, work.y + std::max(work.height - h, 0));
    return {x, y};
}

// The panel's size last asked for, in points: the window system applies a size later, so the
// window's own size may still be an older one. Main thread.
static std::optional<std::pair<double, double>> asked;
// The newest size signal obeyed, by arrival: the page's signals run as separate command bodies,
// which may start in another order than they came. Main thread.
static std::uint64_t obeyed = 0;

// `points`: a size just asked for, which the window system may not have applied yet.
static void place(std::string_view label, std::optional<std::pair<double, double>> points) {
    if (!points && label == "quick") points = asked;
    if (!shell::exists("mascot") || !shell::visible("mascot")) return shell::center(label);
    auto mascot = shell::outer("mascot");
    auto screen = shell::screen_of("mascot");
    auto size = shell::outer(label);
    if (!mascot || !screen || !size) return shell::center(label);
    int w = size->width, h = size->height;
    if (points) {
        w = int(points->first * screen->scale);
        h = int(points->second * screen->scale);
    }
    auto [x, y] = side_place(*mascot, *screen, w, h);
    shell::set_position(label, x, y);
}

void position_quick(std::string_view label) {
    shell::on_main([l = std::string(label)] { place(l, std::nullopt); });
}
void position_quick(std::string_view label, double width, double height) {
    shell::on_main([l = std::string(label), width, height] { place(l, std::pair{width, height}); });
}

// Asks for the panel's size and places it for that size, in one step on the main thread, so a
// placement never mixes one signal's size with another's.
static void size_panel(double height, std::uint64_t order = 0) {
    shell::on_main([height, order] {
        if (order) {
            if (order < obeyed) return;
            obeyed = order;
        }
        asked = std::pair{double(bar_width), height};
        shell::set_size("quick", bar_width, height);
        place("quick", asked);
    });
}

void quick(bool toggle) {
    hide_panel("appearance");
    if (!shell::exists("quick")) return;
    if (toggle && shell::keyboard_focused("quick") && shell::visible("quick")) {
        shell::eval("quick", "window.stopRecording15?.()");
        shell::hide("quick");
        return;
    }
    size_panel(bar_height);
    shell::eval("quick", "window.foldMini?.(true)");
    // Without a tray the panel is the way back to a hidden star: it offers it then.
    const bool star = shell::exists("mascot") && shell::visible("mascot");
    shell::eval("quick", star ? "window.starShown40?.(true)" : "window.starShown40?.(false)");
    shell::unminimize("quick");
    shell::show("quick");
    shell::focus("quick");
    shell::eval("quick", "document.querySelector('#ask')?.focus()");
}

void rearm() {
    shell::eval("quick", "window.resumeListening?.()");
}


static void set_pin(bool on) {
    windows::PIN = on;
    for (const char* label : {"mascot", "quick", "appearance"})
        if (shell::exists(label)) shell::set_keep_above(label, on);
}

static void wake() {
    if (shell::exists("mascot")) {
        shell::unminimize("mascot");
        shell::show("mascot");
        shell::eval("mascot", "window.pausePet?.(false);window.mood?.('listen')");
    }
    quick(false);
}

static constexpr std::array moods = {"talk",    "done",     "idle",     "happy",    "scared",    "listen", "excited",
                                     "content", "offended", "confused", "thinking", "surprised", "shy"};

// The panel's actions; `order` is when the call arrived. Any other action names a mood or nothing.
struct WidgetAction {
    std::string_view name;
    void (*run)(std::uint64_t order);
};
static constexpr WidgetAction widget_actions[] = {
    {"grow", [](std::uint64_t order) { size_panel(full_height, order); }},
    {"menu", [](std::uint64_t order) { size_panel(full_height, order); }},
    {"fold", [](std::uint64_t order) { size_panel(bar_height, order); }},
    {"full",
     [](std::uint64_t) {
         chat();
         shell::hide("quick");
     }},
    {"close", [](std::uint64_t) { shell::hide("quick"); }},
    {"wake", [](std::uint64_t) { wake(); }},
    {"remote57", [](std::uint64_t) { quick(false); }},
    // No thread, no rearm: the page keeps its state.
    {"rearm", [](std::uint64_t) { later::run(std::chrono::milliseconds(650), rearm); }},
    {"pin", [](std::uint64_t) { set_pin(true); }},
    {"unpin", [](std::uint64_t) { set_pin(false); }},
};

commands::Answer widget_action(const commands::Caller& caller, const commands::json& args) {
    const std::string action = commands::text(args, "action");
    if (const auto* a = commands::sub_action(widget_actions, action)) a->run(caller.order);
    else if (std::find(moods.begin(), moods.end(), action) != moods.end() && shell::exists("mascot"))
        shell::eval("mascot", "window.mood?.('" + action + "')");
    return commands::ok();
}

commands::Answer drop_preview(const commands::Caller& caller, const commands::json& args) {
    const std::string data = commands::text(args, "data");
    if (data.size() > drop_limit) return commands::fail("size");
    quick(false);
    if (!shell::exists("quick")) return commands::fail("window");
    std::string literal;
    try {
        literal = commands::json(data).dump();
    } catch (...) {
        return commands::fail("data");
    }
    if (shell::eval("quick", "window.previewDrop?.(" + literal + ")")) return commands::fail("preview");
    return commands::ok();
}

// WebKitGTK's own clipboard reading takes only the text/plain forms, which many X programs
// (terminals among them) do not offer; GTK takes every text form.
commands::Answer clipboard_text(const commands::Caller&, const commands::json& args) {
    const auto limit = std::size_t(std::clamp(args.at("limit").get<double>(), 0.0, 100000.0));
    std::string text = primary::read_clipboard().value_or("");
    if (!utf8::valid(text)) text.clear();
    const std::size_t length = utf8::length(text);
    // cut after `limit` code points: at the first byte that starts the next one
    std::size_t at = 0, seen = 0;
    while (at < text.size() && seen < limit) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        ++seen;
    }
    text.resize(at);
    return commands::ok(commands::json{{"text", text}, {"length", length}});
}

}  // namespace app
