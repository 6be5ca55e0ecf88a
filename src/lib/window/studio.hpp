// The appearance studio window: opening it beside the mascot, its size and panel_action.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/frame/commands.hpp"
#include "platform/contracts/shell.hpp"

namespace app {

// Starts open_studio on its own thread and returns at once.
void appearance();
// Creates the studio if needed, places it beside the mascot, shows and focuses it.
void open_studio();
// The studio's size in points for a mascot position and its screen (each may be unknown).
std::pair<double, double> studio_size(const std::optional<shell::Rect>& mascot,
                                      const std::optional<shell::Screen>& screen);
// The mascot page's applyOutfit script, or nothing unless 9 to 99 values are given.
std::optional<std::string> outfit_script(const std::optional<std::vector<std::uint32_t>>& values);

commands::Answer panel_action(const commands::Caller& caller, const commands::json& args);

}  // namespace app
