// No session bus.
#include "platform/contracts/bus.hpp"

namespace session_bus {

// Answers for a session bus that is absent: lookups give no value and show_item reports failure,
// whatever the arguments.
std::optional<std::vector<std::string>> names(int) { return std::nullopt; }
std::optional<std::string> string_property(const std::string&, const std::string&, const std::string&,
                                           const std::string&, int) {
    return std::nullopt;
}
bool show_item(const std::string&, int) { return false; }

}  // namespace session_bus
