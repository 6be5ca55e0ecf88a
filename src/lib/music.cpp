// The music probe over MPRIS: players are asked on the session bus and never activated.
#include "lib/music.hpp"

#include <gio/gio.h>
#include <string_view>

#include "platform/linux/session_bus.hpp"

namespace music {

static constexpr std::string_view player_prefix = "org.mpris.MediaPlayer2.";
static constexpr int call_timeout_ms = 500;

// One bus call that never starts a service to answer it.
static GVariant* ask(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                     const char* method, GVariant* args, const char* reply) {
    return g_dbus_connection_call_sync(bus, name, path, interface, method, args, G_VARIANT_TYPE(reply),
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, call_timeout_ms, nullptr, nullptr);
}

static bool reports_playing(GDBusConnection* bus, const char* name) {
    g_autoptr(GVariant) answer = ask(bus, name, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "Get",
                                     g_variant_new("(ss)", "org.mpris.MediaPlayer2.Player", "PlaybackStatus"), "(v)");
    if (!answer) return false;
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(answer, "(v)", &value);
    // The player's answer is typed by the player: only a string is read as one.
    return value && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) &&
           std::string_view(g_variant_get_string(value, nullptr)) == "Playing";
}

bool playing() {
    // A bus the environment names, never one started for the question.
    auto bus = session_bus::connect();
    if (!bus) return false;
    bool found = false;
    // Only names present now: activatable players are not listed, so none is started.
    g_autoptr(GVariant) names = ask(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "ListNames", nullptr, "(as)");
    if (names) {
        g_autoptr(GVariant) list = g_variant_get_child_value(names, 0);
        for (gsize i = 0, n = g_variant_n_children(list); i < n && !found; ++i) {
            const char* name = nullptr;
            g_variant_get_child(list, i, "&s", &name);
            if (std::string_view(name).starts_with(player_prefix)) found = reports_playing(bus.get(), name);
        }
    }
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    return found;
}

commands::Answer music74(const commands::Caller& caller, const commands::json&) {
    if (caller.label != "mascot") return commands::ok(false);
    try {
        return commands::ok(commands::blocking([] { return playing(); }));
    } catch (...) {
        return commands::ok(false);
    }
}

}  // namespace music
