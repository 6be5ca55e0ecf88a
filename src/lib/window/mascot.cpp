// The mascot window: reveal, put away, pet_action and the move handler.
#include "lib/window/mascot.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <utility>

#include "lib/frame/windows.hpp"
#include "lib/window/chat.hpp"
#include "lib/window/quick.hpp"
#include "lib/window/studio.hpp"
#include "platform/contracts/tip.hpp"
#include "lib/helpers/utf8.hpp"

namespace app {

// The corner leaves 54 points between the 104-point mascot and the work area's edges.
static constexpr int corner_points = 158;

std::pair<int, int> corner(const shell::Screen& screen) {
    const int m = int(corner_points * screen.scale);
    return {screen.work.x + std::max(screen.work.width - m, 0), screen.work.y + std::max(screen.work.height - m, 0)};
}

void reveal(bool centre) {
    if (!shell::exists("mascot")) return;
    shell::eval("mascot", "window.pausePet?.(false);window.resetMotion?.()");
    shell::unminimize("mascot");
    shell::set_keep_above("mascot", windows::PIN.load());
    shell::set_sticky("mascot", true);
    shell::center("mascot");
    if (!centre) {
        if (auto screen = shell::primary_screen()) {
            auto [x, y] = corner(*screen);
            shell::set_position("mascot", x, y);
        }
    }
    shell::show("mascot");
    if (!shell::visible("mascot")) {
        chat();
        return;
    }
    shell::bring_to_front("mascot");
    // An open panel follows at once; the move report of the landing re-places it again. Under load
    // the window system can still report a passing spot last, so the panel looks once more later.
    if (shell::exists("quick") && shell::visible("quick")) position_quick("quick");
    for (unsigned ms : {400u, 1500u})
        shell::after(ms, [] {
            if (shell::visible("mascot") && shell::exists("quick") && shell::visible("quick")) position_quick("quick");
        });
}

// The studio hint does not fit on one line in the mascot's window: it stands beside the star in a
// popup of its own while the page shows it. Main thread.
static constexpr int star_inset = 12;   // points between the window's edge and the star's
static constexpr int tip_gap = 4;       // points between the star and the hint
static constexpr std::size_t tip_bytes = 240;
// A page that reloads or ends while its hint shows never takes it down: the host does, later.
static constexpr unsigned tip_longest = 15000;  // ms
struct ShownTip {
    bool shown = false;
    tip::Size size;
    unsigned generation = 0;
};
static ShownTip shown_tip;

std::pair<int, int> tip_spot(int x, int y, const shell::Screen& screen, tip::Size size) {
    const double s = screen.scale;
    const int inset = int(star_inset * s), gap = int(tip_gap * s), m = int(mascot_points * s),
              half = int(mascot_points / 2 * s);
    const shell::Rect& a = screen.work;
    const int right = x + m - inset + gap, left = x + inset - gap - size.width;
    const int room_right = a.x + a.width - right, room_left = left + size.width - a.x;
    int tx;
    if (room_right >= size.width) tx = right;
    else if (left >= a.x) tx = left;
    else tx = room_right >= room_left ? right : left;
    int ty = y + half - size.height / 2;
    tx = std::clamp(tx, a.x, a.x + std::max(a.width - size.width, 0));
    ty = std::clamp(ty, a.y, a.y + std::max(a.height - size.height, 0));
    return {tx, ty};
}

static bool place_tip(int x, int y) {
    auto screen = shell::screen_of("mascot");
    if (!screen) return false;
    auto [tx, ty] = tip_spot(x, y, *screen, shown_tip.size);
    tip::show_at(tx, ty);
    return true;
}

static void hide_tip() {
    if (std::exchange(shown_tip.shown, false)) tip::hide();
}

// Shows the text beside the star, or hides the hint for an empty text; true when it shows.
static bool show_tip(const std::string& text) {
    if (text.empty() || text.size() > tip_bytes || !utf8::valid(text) || !shell::visible("mascot")) {
        hide_tip();
        return false;
    }
    auto at = shell::outer("mascot");
    auto size = at ? tip::prepare(text) : std::nullopt;
    if (!size) {
        hide_tip();
        return false;
    }
    const unsigned generation = shown_tip.generation + 1;
    shown_tip = {true, *size, generation};
    if (place_tip(at->x, at->y)) {
        shell::after(tip_longest, [generation] {
            if (shown_tip.generation == generation) hide_tip();
        });
        return true;
    }
    hide_tip();
    return false;
}

void put_away() {
    shell::on_main([] { hide_tip(); });
    hide_panel("appearance");
    shell::eval("mascot", "window.pausePet?.(true)");
    shell::hide("mascot");
}

std::pair<double, double> edges(int x, int y, const shell::Screen& screen) {
    const double s = screen.scale;
    const double left = (x - screen.work.x) / s;
    const double right = screen.work.width / s - left - mascot_points;
    const double top = (y - screen.work.y) / s;
    const double bottom = screen.work.height / s - top - mascot_points;
    // The nearer side; the first one when the comparison is undefined.
    return {right < left ? right : left, bottom < top ? bottom : top};
}

std::string decimal(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

std::optional<std::string> moved_script(int x, int y, std::uint64_t t, const shell::Screen& screen) {
    // A page script cannot carry an infinite or undefined number.
    if (!(screen.scale > 0) || !std::isfinite(screen.scale)) return std::nullopt;
    auto [ex, ey] = edges(x, y, screen);
    if (!std::isfinite(ex) || !std::isfinite(ey)) return std::nullopt;
    return "window.petMoved?.(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(t) + "," +
           decimal(screen.scale) + "," + decimal(ex) + "," + decimal(ey) + ")";
}

// Moves handled at most once per this many milliseconds; the rest are dropped, not queued.
static constexpr std::uint64_t move_interval = 15;
static std::atomic<std::uint64_t> last_move{0};
static std::chrono::steady_clock::time_point move_start;
// The newest dropped move, handled once the interval has passed unless a later one was handled:
// the last move of a burst (the end of a drag, a window shown again) must not be lost.
struct Pending {
    bool waiting = false;  // a timer is armed
    bool valid = false;
    int x = 0, y = 0;
};
static Pending pending;  // main thread

static std::uint64_t since_start() {
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - move_start).count());
}

void mascot_moved(int x, int y, std::uint64_t t) {
    if (t - std::min(t, last_move.load()) <= move_interval) {
        pending.valid = true;
        pending.x = x;
        pending.y = y;
        if (!std::exchange(pending.waiting, true))
            shell::after(unsigned(move_interval + 1), [] {
                pending.waiting = false;
                if (!std::exchange(pending.valid, false)) return;
                mascot_moved(pending.x, pending.y, std::max(since_start(), last_move.load() + move_interval + 1));
            });
        return;
    }
    pending.valid = false;
    last_move = t;
    if (shown_tip.shown) place_tip(x, y);
    if (shell::exists("quick") && shell::visible("quick")) position_quick("quick");
    auto screen = shell::screen_of("mascot");
    if (!screen) return;
    if (auto script = moved_script(x, y, t, *screen)) shell::eval("mascot", std::move(*script));
}

void attach_move_handler() {
    move_start = std::chrono::steady_clock::now();
    last_move = 0;
    pending = {};
    shell::on_moved("mascot", [](int x, int y) { mascot_moved(x, y, since_start()); });
}

// The mascot page's actions; an action not listed does nothing.
struct PetAction {
    std::string_view name;
    commands::Answer (*run)(const commands::json& args);
};
static const PetAction pet_actions[] = {
    {"look",
     [](const commands::json&) {
         appearance();
         return commands::ok();
     }},
    {"open",
     [](const commands::json&) {
         quick(false);
         return commands::ok();
     }},
    {"drag",
     [](const commands::json&) {
         hide_panel("appearance");
         shell::start_drag("mascot");
         return commands::ok();
     }},
    {"hide",
     [](const commands::json&) {
         put_away();
         return commands::ok();
     }},
    // True while the hint shows; its text is optional and checked here.
    {"tip",
     [](const commands::json& args) {
         auto it = args.find("text");
         std::string text = it != args.end() && it->is_string() ? it->get<std::string>() : "";
         return commands::ok(shell::on_main([&] { return show_tip(text); }));
     }},
};

commands::Answer pet_action(const commands::Caller&, const commands::json& args) {
    const auto* a = commands::sub_action(pet_actions, commands::text(args, "action"));
    return a ? a->run(args) : commands::ok();
}

}  // namespace app
