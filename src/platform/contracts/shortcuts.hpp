// System-wide keyboard shortcuts: one handler receives every registered combination.
// Main thread only. Without a keyboard to grab, `add` is false for every combination.
#pragma once
#include <functional>
#include <string>

namespace shortcuts {

enum Modifier : unsigned { alt = 1, shift = 2, control = 4 };

struct Combo {
    unsigned modifiers = 0;
    std::string key;  // an X key name: "x", "space"
    bool operator==(const Combo&) const = default;
};

using Handler = std::function<void(const Combo& combo, bool pressed)>;

// Installs the one handler; called on the main thread for presses and releases.
void install(Handler handler);
// Grabs a combination for the whole desktop; false when another client holds it. Main thread.
bool add(const Combo& combo);

}  // namespace shortcuts
