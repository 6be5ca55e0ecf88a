// The fake tray linked into the unit tests: the menu is data in the fake desktop state.
#include "fake_desktop.hpp"

namespace tray {

bool build(std::string_view tooltip, const std::vector<Item>& menu, Clicked clicked) {
    auto& d = fake::desktop();
    if (d.tray_fails) return false;
    d.tooltip = tooltip;
    d.menu = menu;
    d.clicked = std::move(clicked);
    return true;
}

std::optional<bool> checked(std::string_view id) {
    auto* i = fake::find_in(fake::desktop().menu, id);
    if (!i || i->kind != Kind::check) return std::nullopt;
    return i->checked;
}

void set_checked(std::string_view id, bool on) {
    if (auto* i = fake::find_in(fake::desktop().menu, id)) i->checked = on;
}

void set_text(std::string_view id, std::string_view text) {
    if (auto* i = fake::find_in(fake::desktop().menu, id)) i->text = text;
}

bool host_present() { return !fake::desktop().no_tray_host; }

void popup() { ++fake::desktop().popups; }

}  // namespace tray
