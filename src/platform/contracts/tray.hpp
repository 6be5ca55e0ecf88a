// The tray icon and its menu (a status notifier item). Every call on the main thread.
// Without a tray: `build` is false, `checked` nothing, `host_present` false, the rest do nothing.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tray {

enum class Kind { plain, check, submenu };

struct Item {
    std::string id;  // what the click handler receives; empty for submenus
    std::string text;
    Kind kind = Kind::plain;
    bool checked = false;
    std::vector<Item> items;  // a submenu's entries
};

// Called on the main thread with the clicked item's identifier. A click on a check item has
// already flipped its check mark.
using Clicked = std::function<void(const std::string& id)>;

// Builds the icon (embedded) with its tooltip and the menu; false when either is refused.
// Main thread, once.
bool build(std::string_view tooltip, const std::vector<Item>& menu, Clicked clicked);
// A check item's mark; nothing when there is no such item. Main thread.
std::optional<bool> checked(std::string_view id);
// Sets a check item's mark without counting as a click. Main thread.
void set_checked(std::string_view id, bool on);
// Changes an item's text. Main thread.
void set_text(std::string_view id, std::string_view text);
// A tray host can show the icon: the status notifier watcher is on the session bus.
bool host_present();
// Opens the same menu as a popup at the pointer, during the event that asked for it. Main thread.
void popup();

}  // namespace tray
