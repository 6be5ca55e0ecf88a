// The tray icon and menu as a status notifier item (Ayatana AppIndicator), menu in GTK.
#include "lib/tray.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <map>

#include "lib/guard.hpp"

#ifdef IRTA_HAVE_TRAY
#include <libayatana-appindicator/app-indicator.h>
#endif

namespace tray {

// Puts an icon with a menu in the system tray and lets the caller read and change its check marks.
// build writes the embedded PNG to disk, stores the click callback and turns the item tree into
// GTK widgets; a clickable entry carries its id to on_activate, which passes it to that callback.
// Check entries are also remembered in a map shared with checked and set_checked, so those two
// find nothing until build has run.
static constexpr unsigned char icon_png[] = {
#include "desktop/tray_icon.inc"
};
static constexpr const char* icon_name = "irta-tray";

// The handler id is kept beside the widget so that set_checked can silence just this connection.
struct Check {
    GtkCheckMenuItem* item;
    gulong handler;
};
// std::less<> lets the map be searched with a string_view without building a std::string.
static std::map<std::string, Check, std::less<>> checks;
static Clicked on_click;

static void on_activate(GtkMenuItem*, gpointer id) {
    guard::run([id] {
        if (on_click) on_click(static_cast<const char*>(id));
    });
}

static GtkWidget* make_menu(const std::vector<Item>& items) {
    GtkWidget* menu = gtk_menu_new();
    for (const Item& item : items) {
        GtkWidget* entry = nullptr;
        // The signal keeps this bare pointer for as long as the widget lives, longer than the Item
        // may; interned strings last until the process ends.
        gpointer id = (gpointer)g_intern_string(item.id.c_str());
        if (item.kind == Kind::submenu) {
            entry = gtk_menu_item_new_with_label(item.text.c_str());
            // A submenu entry gets no click handler of its own. Check items at any depth end up in
            // the same map, so ids must be unique across the whole tree.
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), make_menu(item.items));
        } else if (item.kind == Kind::check) {
            entry = gtk_check_menu_item_new_with_label(item.text.c_str());
            // Set before the handler is connected, so an initially checked item does not report a
            // click.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), item.checked);
            gulong handler = g_signal_connect(entry, "activate", G_CALLBACK(on_activate), id);
            checks[item.id] = {GTK_CHECK_MENU_ITEM(entry), handler};
        } else {
            entry = gtk_menu_item_new_with_label(item.text.c_str());
            g_signal_connect(entry, "activate", G_CALLBACK(on_activate), id);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    return menu;
}

// The icon goes to the runtime folder, where the indicator looks it up by name.
static std::string write_icon() {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    // Decoding only proves that the embedded bytes are a readable PNG; the pixbuf is dropped and
    // the original bytes are written below.
    bool decoded = loader && gdk_pixbuf_loader_write(loader, icon_png, sizeof icon_png, nullptr) &&
                   gdk_pixbuf_loader_close(loader, nullptr) && gdk_pixbuf_loader_get_pixbuf(loader);
    if (!decoded) return "";
    std::string dir = std::string(g_get_user_runtime_dir()) + "/irta";
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return "";
    std::string file = dir + "/" + icon_name + ".png";
    // Written to a temporary file and renamed into place.
    if (!g_file_set_contents(file.c_str(), reinterpret_cast<const char*>(icon_png), sizeof icon_png, nullptr))
        return "";
    return dir;
}

bool build(std::string_view tooltip, const std::vector<Item>& menu, Clicked clicked) {
    // Done first, so a failure here returns before the callback is stored or a widget is made.
    std::string dir = write_icon();
    if (dir.empty()) return false;
    on_click = std::move(clicked);
    GtkWidget* root = make_menu(menu);
    gtk_widget_show_all(root);
#ifdef IRTA_HAVE_TRAY
    std::string tip(tooltip);
    AppIndicator* indicator = app_indicator_new("irta", icon_name, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!indicator) return false;
    app_indicator_set_icon_theme_path(indicator, dir.c_str());
    app_indicator_set_icon_full(indicator, icon_name, tip.c_str());
    app_indicator_set_title(indicator, tip.c_str());
    app_indicator_set_menu(indicator, GTK_MENU(root));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    // The indicator lives as long as the process.
#else
    g_object_ref_sink(root);
#endif
    return true;
}

std::optional<bool> checked(std::string_view id) {
    auto it = checks.find(id);
    if (it == checks.end()) return std::nullopt;
    return bool(gtk_check_menu_item_get_active(it->second.item));
}

void set_checked(std::string_view id, bool on) {
    auto it = checks.find(id);
    if (it == checks.end()) return;
    // Setting the mark activates the item; that is not a click.
    g_signal_handler_block(it->second.item, it->second.handler);
    gtk_check_menu_item_set_active(it->second.item, on);
    g_signal_handler_unblock(it->second.item, it->second.handler);
}

}  // namespace tray
