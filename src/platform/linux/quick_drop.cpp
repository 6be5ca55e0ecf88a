// WebKitGTK gives a page no files for a drop from another application, only the address list.
// The shell answers such a drop itself: it asks for the list, and the window table's handler reads
// the one file on a thread of its own and makes the script that hands it to the page's drop rules.
#include "platform/linux/quick_drop.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "lib/helpers/guard.hpp"
#include "lib/frame/windows.hpp"
#include "lib/helpers/later.hpp"
#include "platform/contracts/shell.hpp"

namespace quick_drop {

// Set on a drag context the shell took: 1 while its list is asked for, 2 once it arrived.
static constexpr const char* taken_key = "irta-drop";

static GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

static bool offers_uris(GdkDragContext* context) {
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list()) return true;
    return false;
}

// Runs before WebKit's own handler; drags inside this process (its pages, the mascot) stay WebKit's.
static gboolean on_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
    return guard::run([&]() -> gboolean {
        if (gtk_drag_get_source_widget(context) || !offers_uris(context)) return FALSE;
        g_object_set_data(G_OBJECT(context), taken_key, GINT_TO_POINTER(1));
        gtk_drag_get_data(view, context, uri_list(), time);
        return TRUE;
    }, gboolean(FALSE));
}

static void on_data(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                    gpointer label) {
    guard::run([&] {
        int state = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(context), taken_key));
        if (!state) return;
        // WebKit never answered this drop, so none of its data is WebKit's business now.
        g_signal_stop_emission_by_name(view, "drag-data-received");
        if (state != 1 || gtk_selection_data_get_target(data) != uri_list()) return;
        g_object_set_data(G_OBJECT(context), taken_key, GINT_TO_POINTER(2));
        g_auto(GStrv) uris = gtk_selection_data_get_uris(data);
        std::vector<std::string> list;
        for (gchar** u = uris; u && *u; ++u) list.emplace_back(*u);
        gtk_drag_finish(context, TRUE, FALSE, time);
        // The user goes on in the panel: typing a question about the dropped file.
        if (GtkWidget* top = gtk_widget_get_toplevel(view); GTK_IS_WINDOW(top))
            gtk_window_present_with_time(GTK_WINDOW(top), time);
        const windows::Entry* entry = windows::find(static_cast<const char*>(label));
        if (!entry || !entry->drops) return;
        later::start([list = std::move(list), handler = entry->drops, to = std::string(entry->label)] {
            shell::hand_script(to, handler(list));
        });
    });
}

static void on_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
    g_autoptr(WebKitFileChooserRequest) request = WEBKIT_FILE_CHOOSER_REQUEST(data);
    guard::run([&] {
        if (response == GTK_RESPONSE_ACCEPT) {
            GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
            std::vector<const gchar*> list;
            for (GSList* n = names; n; n = n->next) list.push_back(static_cast<const gchar*>(n->data));
            list.push_back(nullptr);
            webkit_file_chooser_request_select_files(request, list.data());
            g_slist_free_full(names, g_free);
        } else {
            webkit_file_chooser_request_cancel(request);
        }
        GtkWindow* parent = gtk_native_dialog_get_transient_for(dialog);
        if (parent) gtk_window_present_with_time(parent, GDK_CURRENT_TIME);
    });
    g_object_unref(dialog);
}

static gboolean on_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
    return guard::run([&]() -> gboolean {
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
        const bool many = webkit_file_chooser_request_get_select_multiple(request);
        // WebKit's own titles, which a user (and a test) knows the chooser by
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(many ? "Select Files" : "Select File",
            GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), many);
        if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
            gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog), filter);
        g_signal_connect(dialog, "response", G_CALLBACK(on_chosen), g_object_ref(request));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
        return TRUE;
    }, gboolean(FALSE));
}

void keep_keyboard(GtkWidget* view) {
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_file_chooser), nullptr);
}

void take(GtkWidget* view, const char* label) {
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), nullptr);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), const_cast<char*>(label));
}

}  // namespace quick_drop
