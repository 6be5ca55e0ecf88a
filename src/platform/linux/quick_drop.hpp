// Drops from other applications on a window whose row takes them (the quick panel), taken
// before WebKit sees them; and the panel's file chooser, after which the panel has the keyboard.
#pragma once
#include <gtk/gtk.h>

namespace quick_drop {

// Takes file drops from other applications on the window's web view: the addresses go to its
// row's drop handler off the main thread, and the handler's script to the window. `label` is an
// interned string.
void take(GtkWidget* view, const char* label);
// Runs the page's file chooser over the view's window and gives that window the keyboard back
// when it closes, a file taken or not: without a parent the window manager leaves the focus
// nowhere. `view` is a WebKitWebView.
void keep_keyboard(GtkWidget* view);

}  // namespace quick_drop
