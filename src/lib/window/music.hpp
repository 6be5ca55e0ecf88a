// music74: whether a media player on the desktop is playing, so the mascot may dance.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/frame/commands.hpp"

namespace music {

// true only while a player reports that it plays; false from any window but the mascot.
// Never fails and never starts a player.
commands::Answer music74(const commands::Caller& caller, const commands::json& args);

// The probe itself: asks the players present on the session bus (MPRIS). Blocks briefly.
bool playing();
// The rule behind it: some media player among the bus names (org.mpris.MediaPlayer2.*) reports
// the status "Playing". Other names are not asked; the first player playing ends the asking.
bool any_playing(const std::vector<std::string>& names,
                 const std::function<std::optional<std::string>(const std::string&)>& status);

}  // namespace music
