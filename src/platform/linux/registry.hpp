// The live windows by label; main thread only.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "lib/frame/waiting.hpp"
#include "platform/contracts/shell.hpp"

namespace registry {

struct Window {
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::string token;   // the page API's secret for this window
    std::string effect;  // recorded glass material (no effect on X11)
    double radius = 0;
    guint32 press_time = 0;  // the last button press in the page: the start of a window drag
    std::string gone;        // why the page's web process ended; empty while it runs
    // Scripts handed over while a load is under way wait for its new document, in order.
    unsigned size_checks = 0;  // size requests made, so only the newest one is checked again
    bool loaded = false;
    std::string deferred;    // the page's address while its load waits for the star's first frame
    waiting::Queue waiting;
};

Window* find(const std::string& label);
Window* add(Window w);
void remove(const std::string& label);
std::vector<Window*> all();

void set_handlers(const shell::Handlers* h);
const shell::Handlers& handlers();

}  // namespace registry
