// `locate`: the file or application search of the quick panel; its answer becomes RESULTS.
#pragma once
#include "lib/frame/commands.hpp"

namespace assistant {

inline constexpr std::size_t query_limit = 300;  // bytes, before trimming

commands::Answer locate(const commands::Caller& caller, const commands::json& args);

}  // namespace assistant
