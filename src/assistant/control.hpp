// `control_ui`: press a control or drive the browser through the interface helper, or hand a
// site or a web search to the browser.
#pragma once
#include "lib/frame/commands.hpp"

namespace assistant {

inline constexpr std::size_t value_limit = 1024;  // bytes
inline constexpr std::size_t target_limit = 128;
// The answer to a request it cannot read, and to a caller other than the quick panel.
inline constexpr std::string_view unclear_text = "Уточни команду";

commands::Answer control_ui(const commands::Caller& caller, const commands::json& args);

}  // namespace assistant
