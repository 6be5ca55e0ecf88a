// Web views: the shared web context, the page scheme, the invoke bridge and navigation rules.
#pragma once
#include <optional>
#include <string>

namespace webview {

// Creates the web context and registers the page scheme; once, before any window.
void start();
// Creates a window of the window table with its view, page scripts and handlers.
bool create_window(const std::string& label);
// Loads an address in a window's view; a page load still waiting for the star is dropped.
void load(const std::string& label, const std::string& address);
// Evaluates a script in a window's page, or, while a load is under way, keeps it for the new
// document (the old one is about to go). The description when it cannot be delivered.
std::optional<std::string> evaluate(const std::string& label, std::string script);
// The same, and again at the start of every later load of the window's page.
void keep(const std::string& label, const std::string& script);
// Delivers an event to a window's page when that page may use the bridge.
void deliver(const std::string& label, const std::string& event, const std::string& payload);

}  // namespace webview
