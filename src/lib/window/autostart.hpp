// Start at login: the per-user XDG autostart entry that starts the executable without arguments.
#pragma once
#include <optional>
#include <string>

namespace autostart {

// $XDG_CONFIG_HOME/autostart/irta-ai.desktop (~/.config when the variable is unset).
std::string entry_path();
// Whether start at login is on; nothing when the system cannot tell.
std::optional<bool> enabled();
bool enable();
bool disable();

}  // namespace autostart
