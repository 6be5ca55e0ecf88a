// The music probe over MPRIS: players are asked on the session bus and never activated.
#include "lib/window/music.hpp"

#include <string_view>

#include "platform/contracts/bus.hpp"

namespace music {

static constexpr std::string_view player_prefix = "org.mpris.MediaPlayer2.";
static constexpr int call_timeout_ms = 500;

bool any_playing(const std::vector<std::string>& names,
                 const std::function<std::optional<std::string>(const std::string&)>& status) {
    for (const auto& name : names)
        if (std::string_view(name).starts_with(player_prefix) && status(name) == "Playing") return true;
    return false;
}

bool playing() {
    // Only names present now: activatable players are not listed, so none is started.
    auto names = session_bus::names(call_timeout_ms);
    if (!names) return false;
    return any_playing(*names, [](const std::string& name) {
        // The player's answer is typed by the player: only a string is read as one.
        return session_bus::string_property(name, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player",
                                            "PlaybackStatus", call_timeout_ms);
    });
}

commands::Answer music74(const commands::Caller& caller, const commands::json&) {
    try {
        return commands::ok(commands::blocking([] { return playing(); }));
    } catch (...) {
        return commands::ok(false);
    }
}

}  // namespace music
