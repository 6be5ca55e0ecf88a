// The mascot window: bringing it into view, putting it away, its drag and its move reports.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "lib/frame/commands.hpp"
#include "platform/contracts/shell.hpp"
#include "platform/contracts/tip.hpp"

namespace app {

// The mascot's nominal size in points; placement rules use it, not the window's real size.
inline constexpr int mascot_points = 104;

// Brings the mascot into view: at the bottom-right corner of the primary screen's work area,
// or centred. Any thread.
void reveal(bool centre);
// Closes the studio, pauses the mascot page and hides the mascot.
void put_away();

// The corner position (physical pixels) for a screen.
std::pair<int, int> corner(const shell::Screen& screen);
// Room between the mascot and the nearer work-area edge, per axis, in points.
std::pair<double, double> edges(int x, int y, const shell::Screen& screen);
// A number as its shortest exact decimal text ("2" for 2.0).
std::string decimal(double value);
// The mascot page's petMoved script for a move, or nothing when the scale is unusable.
std::optional<std::string> moved_script(int x, int y, std::uint64_t t, const shell::Screen& screen);

// Where the studio hint's popup of this size goes for the mascot at (x, y), physical pixels:
// level with the star's middle, right of the star when the work area has room there, else left.
std::pair<int, int> tip_spot(int x, int y, const shell::Screen& screen, tip::Size size);

// Subscribes to the mascot's moves and restarts the move clock (start instant now, last 0).
void attach_move_handler();
// One "moved" event at t whole milliseconds after the start instant. Main thread.
void mascot_moved(int x, int y, std::uint64_t t);

commands::Answer pet_action(const commands::Caller& caller, const commands::json& args);

}  // namespace app
