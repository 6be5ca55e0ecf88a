// The pointer overlay: an input-transparent popup above every window showing the arrow,
// with the system cursor hidden through XFixes while it is up. Main thread only.
#include "platform/contracts/overlay.hpp"

#include <X11/extensions/Xfixes.h>
#include <cairo.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "platform/linux/popup.hpp"
#include "platform/contracts/shell.hpp"

namespace screen {

namespace {

constexpr int side = 42;        // points
constexpr double tip = 3;       // the arrow's tip, in points from the top-left corner
constexpr int resolution = 3;   // the picture is drawn at three times its size

struct Overlay {
    GtkWidget* panel = nullptr;
    GdkPixbuf* picture = nullptr;
    double scale = 1;
    bool hid_cursor = false;
};
Overlay overlay;

// The arrow outline in points: tip, left edge, the notch, the tail and the right wing.
constexpr double arrow[][2] = {{3, 3},      {3, 30.5},    {9.6, 24.6},  {14.2, 35.2},
                               {19.6, 32.8}, {15.0, 22.6}, {23.6, 22.6}};

void trace(cairo_t* cr, double dx, double dy) {
    cairo_new_path(cr);
    for (const auto& p : arrow) cairo_line_to(cr, p[0] + dx, p[1] + dy);
    cairo_close_path(cr);
}

cairo_status_t append(void* sink, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(sink);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

std::vector<unsigned char> draw_arrow() {
    const int px = side * resolution;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, resolution, resolution);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    // A faint shadow keeps the white edge readable on light backgrounds.
    trace(cr, 0.7, 1.1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
    cairo_set_line_width(cr, 5.2);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_fill(cr);

    // The outline is stroked twice as wide and then covered by the fill, so it lies outside
    // the blue body and the body's tip stays on the hot spot.
    trace(cr, 0, 0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 4.4);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* blue = cairo_pattern_create_linear(0, 3, 0, 35);
    cairo_pattern_add_color_stop_rgb(blue, 0, 0x5b / 255.0, 0x9c / 255.0, 1.0);
    cairo_pattern_add_color_stop_rgb(blue, 1, 0x1a / 255.0, 0x5b / 255.0, 0xe0 / 255.0);
    cairo_set_source(cr, blue);
    cairo_fill(cr);
    cairo_pattern_destroy(blue);
    cairo_destroy(cr);

    std::vector<unsigned char> png;
    cairo_surface_write_to_png_stream(surface, append, &png);
    cairo_surface_destroy(surface);
    return png;
}

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    if (!overlay.picture) return TRUE;
    // The picture fills a square of side × scale anchored at the top-left corner.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_scale(cr, side * overlay.scale / gdk_pixbuf_get_width(overlay.picture),
                side * overlay.scale / gdk_pixbuf_get_height(overlay.picture));
    gdk_cairo_set_source_pixbuf(cr, overlay.picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    return TRUE;
}

// Clicks go to whatever lies below; without a compositor the window also takes the arrow's
// own shape, since its transparent corners would be drawn black.
void shape(GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !overlay.picture) return;
    popup::pass_clicks(window);
    if (gdk_screen_is_composited(gtk_widget_get_screen(widget))) return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
    cairo_t* cr = cairo_create(mask);
    cairo_scale(cr, side * overlay.scale / gdk_pixbuf_get_width(overlay.picture),
                side * overlay.scale / gdk_pixbuf_get_height(overlay.picture));
    gdk_cairo_set_source_pixbuf(cr, overlay.picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_region_t* body = gdk_cairo_region_create_from_surface(mask);
    gdk_window_shape_combine_region(window, body, 0, 0);
    cairo_region_destroy(body);
    cairo_surface_destroy(mask);
}


GdkPixbuf* picture_from(const unsigned char* image, std::size_t length) {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
    bool written = gdk_pixbuf_loader_write(loader, image, length, nullptr);
    if (!gdk_pixbuf_loader_close(loader, nullptr) || !written) return nullptr;
    GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader);
    return picture ? GDK_PIXBUF(g_object_ref(picture)) : nullptr;
}

GtkWidget* make_panel() {
    GtkWidget* panel = popup::make("Ирта · указатель", G_CALLBACK(on_draw), shape);
    gtk_window_set_default_size(GTK_WINDOW(panel), side, side);
    gtk_widget_set_size_request(panel, side, side);
    return panel;
}

bool hide_cursor(bool hide) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    int event, error;
    if (!XFixesQueryExtension(x, &event, &error)) return false;
    // An unmatched show is an X error, which would otherwise end the process.
    gdk_x11_display_error_trap_push(display);
    if (hide) XFixesHideCursor(x, DefaultRootWindow(x));
    else XFixesShowCursor(x, DefaultRootWindow(x));
    return gdk_x11_display_error_trap_pop(display) == 0;
}

void remove() {
    if (overlay.hid_cursor) hide_cursor(false);
    overlay.hid_cursor = false;
    if (overlay.panel) gtk_widget_destroy(overlay.panel);
    if (overlay.picture) g_object_unref(overlay.picture);
    overlay = {};
}

void place(const unsigned char* image, std::size_t length, double x, double y, double height, double scale) {
    if (!overlay.panel) {
        if (!image) return;
        GdkPixbuf* picture = picture_from(image, length);
        if (!picture) return;
        overlay.picture = picture;
        overlay.panel = make_panel();
    }
    bool rescaled = overlay.scale != scale;
    overlay.scale = scale;
    // The corner in bottom-left-origin coordinates keeps the tip on (x, y) at any scale;
    // X counts from the top, so it is turned back with the same height.
    double left = x - tip * scale;
    double bottom_up = height - y + tip * scale;
    const int px = int(std::lround(left)), py = int(std::lround(height - bottom_up));
    // The window itself is moved at once (and before it is first mapped, so it never
    // flashes at the origin); GTK is told too, so a later configure keeps the place.
    gtk_widget_realize(overlay.panel);
    gtk_window_move(GTK_WINDOW(overlay.panel), px, py);
    if (GdkWindow* w = gtk_widget_get_window(overlay.panel)) gdk_window_move(w, px, py);
    if (rescaled) {
        shape(overlay.panel);
        gtk_widget_queue_draw(overlay.panel);
    }
    if (image) {
        gtk_widget_show_all(overlay.panel);
        shape(overlay.panel);
        if (GdkWindow* w = gtk_widget_get_window(overlay.panel)) gdk_window_raise(w);
        if (!overlay.hid_cursor) overlay.hid_cursor = hide_cursor(true);
    }
}

}  // namespace

void plane75(const unsigned char* image, std::size_t length, double x, double y, double display_height,
             double scale) {
    shell::on_main([&] {
        if (scale == 0) remove();
        else place(image, length, x, y, display_height, scale);
    });
}

std::span<const unsigned char> arrow_picture() {
    static std::once_flag once;
    static std::vector<unsigned char> png;
    std::call_once(once, [] { png = draw_arrow(); });
    return png;
}

}  // namespace screen
