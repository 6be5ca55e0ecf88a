// No tray: the icon is refused and no item exists.
#include "platform/contracts/tray.hpp"

namespace tray {

bool build(std::string_view, const std::vector<Item>&, Clicked) { return false; }
std::optional<bool> checked(std::string_view) { return std::nullopt; }
void set_checked(std::string_view, bool) {}
void set_text(std::string_view, std::string_view) {}
bool host_present() { return false; }
void popup() {}

}  // namespace tray
