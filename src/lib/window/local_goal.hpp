// local_goal: a computer task from the local chat handed to the quick panel to confirm.
#pragma once
#include "lib/frame/commands.hpp"

namespace app {

// The longest goal accepted, in bytes.
inline constexpr size_t goal_limit = 2400;

commands::Answer local_goal(const commands::Caller& caller, const commands::json& args);

}  // namespace app
