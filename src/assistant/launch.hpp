// `launch_known`: the text editor, the file manager or the calculator, by a short id.
#pragma once
#include "lib/frame/commands.hpp"

namespace assistant {

commands::Answer launch_known(const commands::Caller& caller, const commands::json& args);

}  // namespace assistant
