// No installed applications.
#include "platform/contracts/apps.hpp"

namespace apps {

std::string default_for(std::string_view) { return {}; }
std::vector<Entry> installed() { return {}; }

}  // namespace apps
