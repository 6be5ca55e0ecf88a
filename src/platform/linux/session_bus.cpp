// Finding the session bus without autolaunching one.
#include "platform/linux/session_bus.hpp"

#include <sys/stat.h>

#include <cstdlib>

namespace session_bus {

std::string address() {
    const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (env && *env) return env;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative directory gives no address.
    if (!run || run[0] != '/') return {};
    std::string socket = std::string(run) + "/bus";
    struct stat st;
    // Only an existing socket counts, so connect gives up early instead of dialling a missing
    // path.
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
    // Characters with a meaning in D-Bus addresses, such as a comma, must be percent-escaped;
    // /run/user/1000 gives unix:path=/run/user/1000/bus.
    g_autofree gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    return std::string("unix:path=") + escaped;
}

owned::Object<GDBusConnection> connect() {
    std::string bus = address();
    if (bus.empty()) return nullptr;
    // The message-bus flag makes GLib send the Hello a bus expects; a failure yields null, its
    // error dropped.
    return owned::Object<GDBusConnection>(g_dbus_connection_new_for_address_sync(
        bus.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
}

}  // namespace session_bus
