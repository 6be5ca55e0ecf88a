// Web views: the shared web context, the page scheme, the invoke bridge and navigation rules.
#pragma once
#include <string>

namespace webview {

// Creates the web context and registers the page scheme; once, before any window.
void start();
// Creates a window of the window table with its view, page scripts and handlers.
bool create_window(const std::string& label);
// Delivers an event to a window's page when that page may use the bridge.
void deliver(const std::string& label, const std::string& event, const std::string& payload);

}  // namespace webview
