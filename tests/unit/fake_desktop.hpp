// Fakes of the desktop facilities for unit tests: tray, shortcuts, the PRIMARY selection and the clipboard.
#pragma once
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "platform/contracts/shortcuts.hpp"
#include "platform/contracts/tip.hpp"
#include "platform/contracts/tray.hpp"

namespace fake {

struct Desktop {
    // tray
    bool tray_fails = false;
    bool no_tray_host = false;
    int popups = 0;  // the menu opened at the pointer
    std::string tooltip;
    std::vector<tray::Item> menu;  // check marks live here
    tray::Clicked clicked;
    // shortcuts
    std::vector<shortcuts::Combo> taken;    // held by another client
    std::vector<shortcuts::Combo> grabbed;
    shortcuts::Handler shortcut;
    // selection and clipboard
    std::optional<std::string> selection;
    std::optional<std::string> clipboard;
    // the hint beside the mascot
    bool tip_display = true;
    tip::Size tip_size{190, 20};
    std::string tip_text;
    bool tip_shown = false;
    std::pair<int, int> tip_at;
};

Desktop& desktop();
void reset_desktop();
// A click as the menu does it: a check item's mark flips first.
void click(const std::string& id);
tray::Item* item(const std::string& id);
tray::Item* find_in(std::vector<tray::Item>& items, std::string_view id);

}  // namespace fake
