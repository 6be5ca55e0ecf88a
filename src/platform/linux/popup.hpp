// Small click-through windows above everything: the pointer overlay and the hint beside the star.
#pragma once
#include <gtk/gtk.h>

namespace popup {

// A popup that takes no focus, stays above, is left out of task lists and lets the compositor see
// through it. `draw` paints it; `shaped(widget)` runs whenever its window maps or is resized.
GtkWidget* make(const char* title, GCallback draw, void (*shaped)(GtkWidget*));
// Clicks on the window go to whatever lies below.
void pass_clicks(GdkWindow* window);

}  // namespace popup
