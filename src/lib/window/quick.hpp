// The quick panel: opening and toggling it, side placement, putting panels away, its commands.
#pragma once
#include <chrono>
#include <optional>
#include <string_view>
#include <utility>

#include "lib/frame/commands.hpp"
#include "platform/contracts/shell.hpp"

namespace app {

// Panel sizes in points.
inline constexpr double bar_width = 438, bar_height = 68, full_height = 410;
// The largest dropped item handed to the panel, in bytes.
inline constexpr size_t drop_limit = 1500000;

// Opens the panel as the bar beside the mascot and focuses its question field; with toggle,
// closes it instead when it is visible and focused. Any thread.
void quick(bool toggle);
// Places a window beside the mascot, or centres it when the mascot is not in view.
void position_quick(std::string_view label);
// The same, for a window whose size (points) was just set and may not have reached it yet.
void position_quick(std::string_view label, double width, double height);
// Puts away a window: quick is hidden after its recording stops, appearance is destroyed.
void hide_panel(std::string_view label);

// Where a window of w × h physical pixels goes beside a mascot at `mascot` (physical pixels).
std::pair<int, int> side_place(const shell::Rect& mascot, const shell::Screen& screen, int w, int h);

// Lets the panel page listen again (the body of the "rearm" timer).
void rearm();

commands::Answer widget_action(const commands::Caller& caller, const commands::json& args);
commands::Answer drop_preview(const commands::Caller& caller, const commands::json& args);
// The clipboard's text for the panel's text buttons: {text: its first `limit` characters (at
// most 100 000), length: all its characters}; an empty text when it holds none.
commands::Answer clipboard_text(const commands::Caller& caller, const commands::json& args);

}  // namespace app
