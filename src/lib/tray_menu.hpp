// The tray menu's items and what each does, including quiet mode and start at login.
#pragma once
#include <string>
#include <vector>

#include "lib/tray.hpp"

namespace app {

// The menu, top to bottom; the start-at-login item's mark is the system's current answer.
std::vector<tray::Item> tray_items();
// Builds the icon and the menu; false ends the start-up.
bool build_tray();
// The menu handler, by item identifier. Main thread.
void tray_clicked(const std::string& id);

}  // namespace app
