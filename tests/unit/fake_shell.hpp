// A fake shell for unit tests: windows are records, every call is logged.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/contracts/shell.hpp"

namespace fake {

struct Window {
    bool visible = false;
    bool focused = false;
    bool above = false;
    bool sticky = false;
    shell::Rect rect;
    std::string address;
    std::string effect;
    double radius = 0;
    bool stays_hidden = false;  // the window system does not show it
};

struct State {
    std::mutex lock;
    std::map<std::string, Window> windows;
    std::vector<std::string> log;                              // "show mascot", "hide quick", ...
    std::vector<std::pair<std::string, std::string>> scripts;  // (label, script) evaluated
    shell::Screen primary{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1};
    std::vector<std::string> fail_create;                      // labels whose creation fails
    std::map<std::string, std::string> undeliverable;          // label: the error its scripts get
    int exit_status = -1;
    std::map<std::string, std::function<void(int, int)>> moved;  // move subscribers by label
    std::vector<std::pair<unsigned, std::function<void()>>> timers;  // delay, work: run by the test
    // The cookie store: what `cookies` answers for any address (nothing: unreadable).
    std::optional<std::vector<shell::Cookie>> cookies;
    std::vector<std::string> cookie_reads;  // the addresses asked for
};

State& state();
// Clears everything, leaving no windows.
void reset();
// The scripts evaluated in one window, in order.
std::vector<std::string> scripts_in(const std::string& label);
bool logged(const std::string& entry);

}  // namespace fake
