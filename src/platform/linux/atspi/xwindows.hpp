// X11 side of the interface helper: a process's top-level windows, activation, focus and keys.
#pragma once
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace xwindows {

// Opens the display with an error handler that records errors instead of ending the program.
Display* open();

// The managed top-level windows of a process, front first (stacking order).
std::vector<Window> of_process(Display* dpy, unsigned long pid);

// The window's title (_NET_WM_NAME, else WM_NAME), empty when it has none.
std::string title(Display* dpy, Window w);

// Asks the window manager to activate the window, or raises and focuses it when none runs.
void activate(Display* dpy, Window w);

// True when the keyboard focus is on the window or inside it.
bool has_focus(Display* dpy, Window w);

// Presses modifier+key through XTest and releases both; false when a key has no keycode.
bool send_chord(Display* dpy, unsigned long modifier_keysym, unsigned long keysym);

}  // namespace xwindows
