// No installed applications.
#include "platform/apps.hpp"

namespace apps {

std::string default_for(std::string_view) { return {}; }
std::vector<Entry> installed() { return {}; }

}  // namespace apps
