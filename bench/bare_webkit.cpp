// A bare WebKitGTK window for comparison: one view, one tiny page with a blue square; prints "loaded".
// With an address it shows that page instead (the benchmarks' floor pages, from files); with
// --transparent the window is see-through, as the mascot's is.
// Usage: bench_bare_webkit [--transparent] [ADDRESS]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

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
    gdk_set_allowed_backends("x11");
    gtk_init(&argc, &argv);
    bool transparent = false;
    const char* address = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--transparent") == 0) transparent = true;
        else address = argv[i];
    }
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(win), 104, 104);
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    if (transparent) {
        gtk_window_set_decorated(GTK_WINDOW(win), FALSE);
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(win))) gtk_widget_set_visual(win, rgba);
        gtk_widget_set_app_paintable(win, TRUE);
        GdkRGBA clear = {0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
    g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
    if (address) webkit_web_view_load_uri(view, address);
    else webkit_web_view_load_html(view, "<!doctype html><div id=pet style='width:60px;height:60px;margin:22px;background:#318dff'></div>", "http://localhost/");
    gtk_widget_show_all(win);
    gtk_main();
}
