// The appearance studio: appearance, open_studio, its size rule and panel_action.
#include "lib/window/studio.hpp"

#include <algorithm>

#include "lib/helpers/later.hpp"
#include "lib/window/mascot.hpp"
#include "lib/window/quick.hpp"

namespace app {

// Studio limits in points.
static constexpr double min_width = 385, max_width = 820, min_height = 460, max_height = 624;
static constexpr double side_margin = 20, top_margin = 12;
static constexpr size_t min_values = 9, max_values = 99;

// Takes the wider side of the mascot, less a margin, and bounds it. At scale 1 with a 1024 × 600
// work area starting at 0 and the mascot at x 600, left is 600 and right 320, so the studio gets
// 580 × 588 points.
std::pair<double, double> studio_size(const std::optional<shell::Rect>& mascot,
                                      const std::optional<shell::Screen>& screen) {
    if (!mascot || !screen) return {max_width, max_height};
    const double s = screen->scale;
    // The work area may start away from 0 on a second screen, so its origin is taken off before
    // physical pixels become points.
    const double left = (mascot->x - screen->work.x) / s;
    const double right = screen->work.width / s - left - mascot_points;
    const double larger = right > left ? right : left;  // left when undefined
    // std::clamp keeps an undefined value undefined; the limits win instead.
    auto bound = [](double v, double lo, double hi) { return v >= lo ? (v <= hi ? v : hi) : lo; };
    return {bound(larger - side_margin, min_width, max_width),
            bound(screen->work.height / s - top_margin, min_height, max_height)};
}

void open_studio() {
    // The bar and the studio are both placed beside the mascot, so the bar is put away first.
    hide_panel("quick");
    // The mascot must be in view before anything is measured: the size depends on its position,
    // and placing centres the studio when the mascot is not visible.
    if (!shell::exists("mascot") || !shell::visible("mascot")) reveal(false);
    std::optional<std::pair<double, double>> created;
    if (!shell::exists("appearance")) {
        std::optional<shell::Rect> at;
        std::optional<shell::Screen> screen;
        if (shell::exists("mascot")) {
            at = shell::outer("mascot");
            screen = shell::screen_of("mascot");
        }
        auto size = studio_size(at, screen);
        if (!shell::create("appearance")) return;
        shell::set_size("appearance", size.first, size.second);
        // Kept for the placement below, because the window may still report an older size just
        // after set_size. A studio that was already open leaves this empty and is placed by its
        // real size.
        created = size;
    }
    if (created) position_quick("appearance", created->first, created->second);
    else position_quick("appearance");
    shell::show("appearance");
    shell::focus("appearance");
}

void appearance() {
    // The system refused a thread: the request is dropped.
    later::start(open_studio);
}

std::optional<std::string> outfit_script(const std::optional<std::vector<std::uint32_t>>& values) {
    // Without a list, or with a count outside the limits, there is no script, and the "apply"
    // action then leaves the mascot as it is.
    if (!values || values->size() < min_values || values->size() > max_values) return std::nullopt;
    std::string list = "[";
    for (size_t i = 0; i < values->size(); ++i) {
        if (i) list += ", ";
        // The values are unsigned integers, so only digits reach the script: 1, 2, 3 become "1, 2,
        // 3".
        list += std::to_string((*values)[i]);
    }
    return "window.applyOutfit?.(" + list + "])";
}

// The studio page's actions; an action not listed does nothing.
struct PanelAction {
    std::string_view name;
    void (*run)(const commands::json& args);
};
// "drag" and "close" act on the studio's own window, while "apply" hands the values on to the
// mascot's page.
static const PanelAction panel_actions[] = {
    {"drag", [](const commands::json&) { shell::start_drag("appearance"); }},
    {"close", [](const commands::json&) { shell::destroy("appearance"); }},
    {"apply",
     [](const commands::json& args) {
         if (!shell::exists("mascot")) return;
         if (auto script = outfit_script(commands::opt_ints(args, "values"))) shell::eval("mascot", std::move(*script));
     }},
};

// The answer is ok even for an unknown action or refused values, so the page cannot tell from it
// whether something changed.
commands::Answer panel_action(const commands::Caller&, const commands::json& args) {
    if (const auto* a = commands::sub_action(panel_actions, commands::text(args, "action"))) a->run(args);
    return commands::ok();
}

}  // namespace app
