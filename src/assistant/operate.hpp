// `operate`: open, show or edit one item of the last search.
#pragma once
#include "lib/frame/commands.hpp"

namespace assistant {

commands::Answer operate(const commands::Caller& caller, const commands::json& args);

}  // namespace assistant
