// The fake shortcut facility: combinations listed as taken cannot be grabbed.
#include <algorithm>

#include "fake_desktop.hpp"

namespace shortcuts {

void install(Handler h) { fake::desktop().shortcut = std::move(h); }

bool add(const Combo& combo) {
    auto& d = fake::desktop();
    if (std::find(d.taken.begin(), d.taken.end(), combo) != d.taken.end()) return false;
    d.grabbed.push_back(combo);
    return true;
}

}  // namespace shortcuts
