// No keyboard to grab: every combination is refused.
#include "platform/contracts/shortcuts.hpp"

namespace shortcuts {

void install(Handler) {}
bool add(const Combo&) { return false; }

}  // namespace shortcuts
