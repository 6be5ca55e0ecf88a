// A bare WebKitGTK window for comparison: one view, one tiny page with a blue square; prints "loaded".
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

// Shows a 104 by 104 GTK window holding one WebKit view, loads a short HTML string and runs the
// GTK main loop until the window is destroyed. The view reports several load stages through
// on_load, which acts on the finished one and flushes at once, so a reader on a pipe sees the word
// while the window stays open.
static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::printf("loaded\n");
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    // Has to come before gtk_init, which opens the display through one of the allowed backends.
    gdk_set_allowed_backends("x11");
    gtk_init(&argc, &argv);
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(win), 104, 104);
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
    g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
    // The 60 px square plus a 22 px margin on both sides makes 104, the window's default size.
    webkit_web_view_load_html(view, "<!doctype html><div id=pet style='width:60px;height:60px;margin:22px;background:#318dff'></div>", "http://localhost/");
    gtk_widget_show_all(win);
    gtk_main();
}
