// Installed applications through GIO's desktop entries and default handlers.
#include "platform/contracts/apps.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace apps {

namespace {

// Null, an info that is not a desktop entry, and a missing or relative filename all give "", so
// callers need only one check.
std::string entry_file(GAppInfo* info) {
    if (!info || !G_IS_DESKTOP_APP_INFO(info)) return {};
    const char* f = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
    return f && f[0] == '/' ? f : "";
}

}  // namespace

std::string default_for(std::string_view content_type) {
    std::string type(content_type);
    // FALSE also accepts handlers that take only local files, not URIs.
    g_autoptr(GAppInfo) info = g_app_info_get_default_for_type(type.c_str(), FALSE);
    return entry_file(info);
}

std::vector<Entry> installed() {
    std::vector<Entry> out;
    GList* all = g_app_info_get_all();
    for (GList* l = all; l; l = l->next) {
        auto* info = static_cast<GAppInfo*>(l->data);
        std::string file = entry_file(info);
        const char* id = g_app_info_get_id(info);
        // A non-empty file also proves that info is a desktop entry, which the cast below needs.
        if (file.empty() || !id) continue;
        const char* categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(info));
        out.push_back({id, file, categories ? categories : ""});
    }
    // Frees the list and its reference to each entry; out holds string copies, so it stays valid.
    g_list_free_full(all, g_object_unref);
    return out;
}

}  // namespace apps
