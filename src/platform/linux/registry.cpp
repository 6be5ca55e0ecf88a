// The live windows by label, owned by the main thread.
#include "platform/linux/registry.hpp"

#include <list>

namespace registry {

// A list keeps elements in place, so pointers from find, add and all outlast other windows coming
// and going, until their own entry is removed.
static std::list<Window> windows;
// Not owned; set_handlers must run before handlers(), which dereferences this unchecked.
static const shell::Handlers* installed = nullptr;

Window* find(const std::string& label) {
    for (auto& w : windows)
        if (w.label == label) return &w;
    return nullptr;
}

Window* add(Window w) {
    windows.push_back(std::move(w));
    return &windows.back();
}

void remove(const std::string& label) {
    windows.remove_if([&](const Window& w) { return w.label == label; });
}

std::vector<Window*> all() {
    std::vector<Window*> r;
    for (auto& w : windows) r.push_back(&w);
    return r;
}

void set_handlers(const shell::Handlers* h) { installed = h; }
const shell::Handlers& handlers() { return *installed; }

}  // namespace registry
