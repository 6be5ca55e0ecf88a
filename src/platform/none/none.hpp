// The one answer every facility of the platform without a desktop gives.
#pragma once
#include <string_view>

namespace none {

inline constexpr std::string_view unavailable = "Недоступно";

}  // namespace none
