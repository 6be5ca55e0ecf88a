// The session bus over GDBus: private connections that never autolaunch a bus or a service.
#include "platform/contracts/bus.hpp"

#include <gio/gio.h>

#include "platform/linux/session_bus.hpp"

namespace session_bus {

namespace {

// One connection per question, closed after it: the callers ask seldom, from any thread.
struct Link {
    // Null when no connection could be made; each user of Link checks this before calling.
    owned::Object<GDBusConnection> bus = connect();
    ~Link() {
        if (bus) g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    }
};

// Returns a reply the caller must release, or null for any failure: timeout, error reply, missing
// service or a reply not of the given type. A floating args value is consumed by the call, so
// callers do not free it.
GVariant* ask(GDBusConnection* bus, const char* name, const char* path, const char* interface, const char* method,
              GVariant* args, const char* reply, int timeout_ms) {
    return g_dbus_connection_call_sync(bus, name, path, interface, method, args, G_VARIANT_TYPE(reply),
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, nullptr);
}

}  // namespace

std::optional<std::vector<std::string>> names(int timeout_ms) {
    Link link;
    if (!link.bus) return std::nullopt;
    g_autoptr(GVariant) answer = ask(link.bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "ListNames", nullptr, "(as)", timeout_ms);
    if (!answer) return std::nullopt;
    std::vector<std::string> out;
    g_autoptr(GVariant) list = g_variant_get_child_value(answer, 0);
    for (gsize i = 0, n = g_variant_n_children(list); i < n; ++i) {
        const char* name = nullptr;
        // "&s" lends a pointer into the list's own data, so the name is copied into the vector
        // while the list is still alive.
        g_variant_get_child(list, i, "&s", &name);
        out.emplace_back(name);
    }
    return out;
}

std::optional<std::string> string_property(const std::string& name, const std::string& object_path,
                                           const std::string& interface, const std::string& property,
                                           int timeout_ms) {
    // GDBus treats a malformed name or path as a programming error, so both are checked before a
    // connection is opened.
    if (!g_dbus_is_name(name.c_str()) || !g_variant_is_object_path(object_path.c_str())) return std::nullopt;
    Link link;
    if (!link.bus) return std::nullopt;
    g_autoptr(GVariant) answer =
        ask(link.bus.get(), name.c_str(), object_path.c_str(), "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", interface.c_str(), property.c_str()), "(v)", timeout_ms);
    if (!answer) return std::nullopt;
    g_autoptr(GVariant) value = nullptr;
    // The reply is a tuple holding a variant; this unpacks the inner value with its own reference.
    g_variant_get(answer, "(v)", &value);
    // A property of another type, such as a number or string array, gives nothing instead of
    // reaching the string getter.
    if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return std::nullopt;
    return std::string(g_variant_get_string(value, nullptr));
}

bool show_item(const std::string& path, int timeout_ms) {
    Link link;
    if (!link.bus) return false;
    // Needs an absolute path: a relative one yields null, and the function returns false.
    g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return false;
    const char* uris[] = {uri, nullptr};
    // Does not go through ask(), because these flags let the bus start a file manager that is not
    // yet running. "(^ass)" packs the null-terminated uris array and an empty startup id.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        link.bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, nullptr);
    return reply != nullptr;
}

}  // namespace session_bus
