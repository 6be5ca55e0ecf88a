// The fake hint popup: its text, place and visibility live in the fake desktop.
#include "fake_desktop.hpp"
#include "platform/contracts/tip.hpp"

namespace tip {

std::optional<Size> prepare(std::string_view text) {
    auto& d = fake::desktop();
    if (!d.tip_display) return std::nullopt;
    d.tip_text = std::string(text);
    return d.tip_size;
}

void show_at(int x, int y) {
    auto& d = fake::desktop();
    d.tip_shown = true;
    d.tip_at = {x, y};
}

void hide() { fake::desktop().tip_shown = false; }

}  // namespace tip
