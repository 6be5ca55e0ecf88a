// Shared set-up for the window tests: a clean fake desktop with the windows a test names.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "fake_desktop.hpp"
#include "fake_shell.hpp"
#include "app/app.hpp"
#include "lib/frame/windows.hpp"

namespace fake {

// The 1440 × 900 point screen at scale 2 with a 25-point menu bar and a 70-point dock.
inline const shell::Screen retina{{0, 0, 2880, 1800}, {0, 50, 2880, 1610}, 2};

// Creates the labelled windows; only the `shown` ones are visible.
inline void windows(std::initializer_list<const char*> created, std::initializer_list<const char*> shown = {}) {
    for (const char* l : created) shell::create(l);
    std::lock_guard g(state().lock);
    for (const char* l : created) state().windows[l].visible = false;
    for (const char* l : shown) state().windows[l].visible = true;
}

inline Window& win(const std::string& label) {
    std::lock_guard g(state().lock);
    return state().windows[label];
}

inline void fresh(const shell::Screen& screen = retina) {
    reset();
    reset_desktop();
    windows::PIN = true;
    std::lock_guard g(state().lock);
    state().primary = screen;
}

// Log entries that start with a prefix ("position quick", "above ").
inline std::vector<std::string> logged_with(const std::string& prefix) {
    std::lock_guard g(state().lock);
    std::vector<std::string> r;
    for (auto& e : state().log)
        if (e.rfind(prefix, 0) == 0) r.push_back(e);
    return r;
}

}  // namespace fake
