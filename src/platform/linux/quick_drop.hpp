// Drops from other applications on a window whose row takes them (the quick panel), taken
// before WebKit sees them.
#pragma once
#include <gtk/gtk.h>

namespace quick_drop {

// Takes file drops from other applications on the window's web view: the addresses go to its
// row's drop handler off the main thread, and the handler's script to the window. `label` is an
// interned string.
void take(GtkWidget* view, const char* label);

}  // namespace quick_drop
