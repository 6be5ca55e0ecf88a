// The quick panel's drops from other applications, taken before WebKit sees them.
#pragma once
#include <gtk/gtk.h>

namespace quick_drop {

// Takes file drops from other applications on the panel's web view.
void take(GtkWidget* view);

}  // namespace quick_drop
