/*
 * Builds a bare GTK popup and returns it unshown; the caller's draw and shaped callbacks supply
 * its look and behaviour. An input shape belongs to the GdkWindow, which exists only once the
 * widget is realized, so shaped is hooked to map and size-allocate and can call pass_clicks from
 * there.
 */
#include "platform/linux/popup.hpp"

namespace popup {

void pass_clicks(GdkWindow* window) {
    cairo_region_t* none = cairo_region_create();
    // An empty region takes no input at all; a null one would restore input to the whole window.
    gdk_window_input_shape_combine_region(window, none, 0, 0);
    cairo_region_destroy(none);
}

GtkWidget* make(const char* title, GCallback draw, void (*shaped)(GtkWidget*)) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_TOOLTIP);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) gtk_widget_set_visual(window, rgba);
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "draw", draw, nullptr);
    g_signal_connect_swapped(window, "map", G_CALLBACK(shaped), window);
    g_signal_connect_swapped(window, "size-allocate", G_CALLBACK(shaped), window);
    return window;
}

}  // namespace popup
