// The tray icon and menu as a status notifier item (Ayatana AppIndicator), menu in GTK.
#include "platform/contracts/tray.hpp"

#include <glib/gstdio.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <map>
#include <string_view>

#include "lib/helpers/guard.hpp"

#ifdef IRTA_HAVE_TRAY
#include <libayatana-appindicator/app-indicator.h>
#endif

namespace tray {

#include "platform/linux/tray_icons.inc"

// Builds the tray menu from a tree of items and shows it under an icon written to the user's icon
// folder. build installs the icons, stores the click handler and lets make_menu create the GTK
// entries, which are recorded by id in two maps. checked, set_checked and set_text work through
// those maps, so they find nothing before build and ignore unknown ids. A click travels from GTK
// through on_activate to the stored handler, carrying the item's id.
static constexpr const char* icon_name = "irta-tray";

// The handler id is kept so that set_checked can silence on_activate for this one item.
struct Check {
    GtkCheckMenuItem* item;
    gulong handler;
};
// std::less<> allows a lookup by string_view without building a string. The stored pointers are
// not owned: they hold only while the menu exists.
static std::map<std::string, Check, std::less<>> checks;
static Clicked on_click;
static GtkWidget* root_menu = nullptr;  // lives as long as the process
static std::map<std::string, GtkMenuItem*, std::less<>> entries;

static void on_activate(GtkMenuItem*, gpointer id) {
    guard::run([id] {
        if (on_click) on_click(static_cast<const char*>(id));
    });
}

static GtkWidget* make_menu(const std::vector<Item>& items) {
    GtkWidget* menu = gtk_menu_new();
    for (const Item& item : items) {
        GtkWidget* entry = nullptr;
        // Interned strings last as long as the process, so the signal handlers can keep this
        // pointer after the caller's items are gone.
        gpointer id = (gpointer)g_intern_string(item.id.c_str());
        if (item.kind == Kind::submenu) {
            entry = gtk_menu_item_new_with_label(item.text.c_str());
            // Submenus are built by recursion into the same two maps, so an id must be unique
            // across the whole tree: a repeated one replaces the earlier entry. The entry that
            // opens a submenu reports no click.
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), make_menu(item.items));
        } else if (item.kind == Kind::check) {
            entry = gtk_check_menu_item_new_with_label(item.text.c_str());
            // The first mark is set before the handler is connected, so building the menu reports
            // no click.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), item.checked);
            gulong handler = g_signal_connect(entry, "activate", G_CALLBACK(on_activate), id);
            checks[item.id] = {GTK_CHECK_MENU_ITEM(entry), handler};
        } else {
            entry = gtk_menu_item_new_with_label(item.text.c_str());
            g_signal_connect(entry, "activate", G_CALLBACK(on_activate), id);
        }
        if (!item.id.empty()) entries[item.id] = GTK_MENU_ITEM(entry);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    return menu;
}

// Writes a file unless it already holds these bytes (through a temporary file and a rename).
static bool keep_file(const std::string& file, std::string_view bytes) {
    GStatBuf st;
    // Comparing sizes first spares reading a file that cannot match; one that is missing or
    // unreadable is simply written again.
    if (g_stat(file.c_str(), &st) == 0 && st.st_size == goffset(bytes.size())) {
        g_autofree gchar* old = nullptr;
        gsize size = 0;
        if (g_file_get_contents(file.c_str(), &old, &size, nullptr) && size == bytes.size() &&
            std::string_view(old, size) == bytes)
            return true;
    }
    return g_file_set_contents(file.c_str(), bytes.data(), gssize(bytes.size()), nullptr);
}

// The icons go to the user's icon folder as a themed icon, where panels find them by name.
// Returns the icon folder, or "" when they could not be written.
static std::string install_icons() {
    const std::string icons = std::string(g_get_user_data_dir()) + "/icons";
    const std::string scalable = icons + "/hicolor/scalable/apps", symbolic = icons + "/hicolor/symbolic/apps";
    if (g_mkdir_with_parents(scalable.c_str(), 0755) != 0 || g_mkdir_with_parents(symbolic.c_str(), 0755) != 0)
        return "";
    if (!keep_file(scalable + "/" + icon_name + ".svg", colour_svg) ||
        !keep_file(symbolic + "/" + icon_name + "-symbolic.svg", symbolic_svg))
        return "";
    return icons;
}

bool build(std::string_view tooltip, const std::vector<Item>& menu, Clicked clicked) {
    // The icons come first: when they cannot be written, build returns with the old handler and
    // menu untouched.
    std::string dir = install_icons();
    if (dir.empty()) return false;
    on_click = std::move(clicked);
    GtkWidget* root = make_menu(menu);
    gtk_widget_show_all(root);
    root_menu = root;
#ifdef IRTA_HAVE_TRAY
    std::string tip(tooltip);
    AppIndicator* indicator = app_indicator_new("irta", icon_name, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!indicator) return false;
    // The indicator gets the folder above hicolor and finds the icon by its bare name, which is
    // why install_icons returns that folder and not the path of a file.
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
    // GTK flips the mark before it calls on_activate, so a click handler that asks here reads the
    // new state.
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

void set_text(std::string_view id, std::string_view text) {
    auto it = entries.find(id);
    if (it != entries.end()) gtk_menu_item_set_label(it->second, std::string(text).c_str());
}

// Asks the session bus whether anyone owns the status notifier watcher's name. The call blocks for
// up to 1000 ms, and no bus, an error or a timeout all count as no host.
bool host_present() {
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000,
        nullptr, nullptr);
    if (!reply) return false;
    // For "b" g_variant_get writes a gboolean, which is an int; a C++ bool would be too small for
    // it.
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    return owned;
}

void popup() {
    if (!root_menu) return;
    // gtk_get_current_event returns a copy that the autoptr frees, or null when no event is being
    // handled, which the popup call accepts.
    g_autoptr(GdkEvent) trigger = gtk_get_current_event();
    gtk_menu_popup_at_pointer(GTK_MENU(root_menu), trigger);
}

}  // namespace tray
