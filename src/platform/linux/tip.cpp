// The hint popup beside the mascot: one line of white text on a dark rounded strip, in an
// input-transparent popup above every window, drawn like the mascot page's own bubble.
#include "platform/contracts/tip.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "platform/linux/popup.hpp"
#include "platform/contracts/shell.hpp"

namespace tip {

namespace {

constexpr double font_px = 11, pad_x = 6, pad_y = 3, radius = 9;  // points

struct Popup {
    GtkWidget* window = nullptr;
    std::string text;
};
Popup popup;  // main thread

PangoLayout* layout_of(GtkWidget* widget) {
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, popup.text.c_str());
    PangoFontDescription* font =
        pango_font_description_copy(pango_context_get_font_description(gtk_widget_get_pango_context(widget)));
    pango_font_description_set_absolute_size(font, font_px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    return layout;
}

void strip(cairo_t* cr, double width, double height) {
    const double r = std::min(radius, height / 2);
    cairo_new_path(cr);
    cairo_arc(cr, width - r, r, r, -G_PI / 2, 0);
    cairo_arc(cr, width - r, height - r, r, 0, G_PI / 2);
    cairo_arc(cr, r, height - r, r, G_PI / 2, G_PI);
    cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
}

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const double width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
    // Without a compositor transparent corners would be drawn black: the strip fills the window.
    if (gdk_screen_is_composited(gtk_widget_get_screen(widget))) strip(cr, width, height);
    else cairo_rectangle(cr, 0, 0, width, height);
    cairo_set_source_rgba(cr, 0x1d / 255.0, 0x22 / 255.0, 0x33 / 255.0, 0xe6 / 255.0);
    cairo_fill(cr);
    g_autoptr(PangoLayout) layout = layout_of(widget);
    cairo_move_to(cr, pad_x, pad_y);
    cairo_set_source_rgb(cr, 1, 1, 1);
    pango_cairo_show_layout(cr, layout);
    return TRUE;
}

void shape(GtkWidget* widget) {
    if (GdkWindow* window = gtk_widget_get_window(widget)) popup::pass_clicks(window);
}

GtkWidget* make() { return popup::make("Ирта · подсказка", G_CALLBACK(on_draw), shape); }

}  // namespace

std::optional<Size> prepare(std::string_view text) {
    return shell::on_main([t = std::string(text)]() -> std::optional<Size> {
        if (!gdk_display_get_default()) return std::nullopt;
        if (!popup.window) popup.window = make();
        popup.text = t;
        g_autoptr(PangoLayout) layout = layout_of(popup.window);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        const int w = width + int(2 * pad_x), h = height + int(2 * pad_y);
        gtk_widget_set_size_request(popup.window, w, h);
        gtk_window_resize(GTK_WINDOW(popup.window), w, h);
        gtk_widget_queue_draw(popup.window);
        const int s = gtk_widget_get_scale_factor(popup.window);
        return Size{w * s, h * s};
    });
}

void show_at(int x, int y) {
    shell::on_main([x, y] {
        if (!popup.window) return;
        const int s = gtk_widget_get_scale_factor(popup.window);
        // Moved before it is mapped, so it never flashes at the origin; GTK is told too, so a
        // later configure keeps the place.
        gtk_widget_realize(popup.window);
        gtk_window_move(GTK_WINDOW(popup.window), x / s, y / s);
        if (GdkWindow* w = gtk_widget_get_window(popup.window)) gdk_window_move(w, x / s, y / s);
        if (!gtk_widget_get_visible(popup.window)) {
            gtk_widget_show_all(popup.window);
            shape(popup.window);
        }
        if (GdkWindow* w = gtk_widget_get_window(popup.window)) gdk_window_raise(w);
    });
}

void hide() {
    shell::on_main([] {
        if (popup.window) gtk_widget_hide(popup.window);
    });
}

}  // namespace tip
