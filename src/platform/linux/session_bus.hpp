// The user's session bus as the environment names it, or its usual socket; never one that is
// started for the asking (GLib and libdbus would run dbus-launch from PATH for that).
#pragma once
#include <gio/gio.h>

#include <string>

#include "platform/linux/owned.hpp"

namespace session_bus {

// The bus address, or "" when the environment names none.
std::string address();
// A private connection to that bus, or nullptr; close it when done.
owned::Object<GDBusConnection> connect();

}  // namespace session_bus
