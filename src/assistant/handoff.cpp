// GIO's default handlers and a private session-bus connection for revealing items.
#include "assistant/handoff.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "lib/config.hpp"
#include "lib/runner.hpp"
#include "platform/linux/session_bus.hpp"

namespace handoff {

namespace {

constexpr int show_timeout_ms = 3000;

bool file_manager_shows(const std::string& path) {
    auto bus = session_bus::connect();
    if (!bus) return false;
    g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    bool shown = false;
    if (uri) {
        const char* uris[] = {uri, nullptr};
        g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
            bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, show_timeout_ms, nullptr, nullptr);
        shown = reply != nullptr;
    }
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    return shown;
}

std::string entry_file(GAppInfo* info) {
    if (!info || !G_IS_DESKTOP_APP_INFO(info)) return {};
    const char* f = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
    return f && f[0] == '/' ? f : "";
}

std::string default_for(const char* type) {
    g_autoptr(GAppInfo) info = g_app_info_get_default_for_type(type, FALSE);
    return entry_file(info);
}

bool has_category(GDesktopAppInfo* info, std::string_view wanted) {
    const char* list = g_desktop_app_info_get_categories(info);
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        std::size_t end = rest.find(';');
        if (rest.substr(0, end) == wanted) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// The calculator whose desktop id sorts first, so the choice does not depend on listing order.
std::string first_calculator() {
    GList* all = g_app_info_get_all();
    std::string best_id, best_file;
    for (GList* l = all; l; l = l->next) {
        auto* info = static_cast<GAppInfo*>(l->data);
        if (!G_IS_DESKTOP_APP_INFO(info) || !has_category(G_DESKTOP_APP_INFO(info), "Calculator")) continue;
        const char* id = g_app_info_get_id(info);
        std::string file = entry_file(info);
        if (!id || file.empty()) continue;
        if (best_file.empty() || id < best_id) best_id = id, best_file = file;
    }
    g_list_free_full(all, g_object_unref);
    return best_file;
}

}  // namespace

bool open(const std::string& path, bool app) {
    if (app) return runner::detached(runner::Tool::launch, {path});
    return runner::detached(runner::Tool::open, {path});
}

bool reveal(const std::string& path) {
    if (file_manager_shows(path)) return true;
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    return runner::detached(runner::Tool::open, {folder});
}

std::optional<Entry> known(std::string_view id) {
    Entry e;
    if (id == "notes") {
        e.file = default_for("text/plain");
    } else if (id == "files") {
        e.file = default_for("inode/directory");
        std::string home = config::home();
        if (!home.empty() && home[0] == '/') e.args.push_back(home);
    } else if (id == "calc") {
        e.file = first_calculator();
    } else {
        return std::nullopt;
    }
    if (e.file.empty()) return std::nullopt;
    return e;
}

}  // namespace handoff
