// music74: whether a media player on the desktop is playing, so the mascot may dance.
#pragma once
#include "lib/commands.hpp"

namespace music {

// true only while a player reports that it plays; false from any window but the mascot.
// Never fails and never starts a player.
commands::Answer music74(const commands::Caller& caller, const commands::json& args);

// The probe itself: asks the players present on the session bus (MPRIS). Blocks briefly.
bool playing();

}  // namespace music
