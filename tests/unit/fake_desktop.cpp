// State of the fake desktop facilities, and clicks on the fake tray menu.
#include "fake_desktop.hpp"

namespace fake {

Desktop& desktop() {
    static Desktop d;
    return d;
}

void reset_desktop() { desktop() = Desktop{}; }

tray::Item* find_in(std::vector<tray::Item>& items, std::string_view id) {
    for (auto& i : items) {
        if (i.id == id && i.kind != tray::Kind::submenu) return &i;
        if (auto* found = find_in(i.items, id)) return found;
    }
    return nullptr;
}

tray::Item* item(const std::string& id) { return find_in(desktop().menu, id); }

void click(const std::string& id) {
    if (auto* i = item(id); i && i->kind == tray::Kind::check) i->checked = !i->checked;
    if (desktop().clicked) desktop().clicked(id);
}

}  // namespace fake
