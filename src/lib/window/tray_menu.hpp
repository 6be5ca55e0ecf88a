// The tray menu's items and what each does, including quiet mode and start at login.
#pragma once
#include <string>
#include <vector>

#include "platform/contracts/tray.hpp"

namespace app {

// The menu, top to bottom; the start-at-login item's mark is the system's current answer.
std::vector<tray::Item> tray_items();
// Builds the icon and the menu; false ends the start-up.
bool build_tray();
// The menu handler, by item identifier. Main thread.
void tray_clicked(const std::string& id);
// The items that name a shortcut name the one in effect, or none when neither could be had.
void name_shortcuts(const char* panel, bool text);
// The menu gesture on the mascot (Ctrl + right press) opens the same menu at the pointer, so the
// menu stays reachable where no tray host shows the icon.
void menu_gesture();
// Written once at start when no tray host can show the icon.
inline constexpr const char* no_tray_host_note =
    "Ирта: значок в трее не показан — на рабочем столе нет области уведомлений (StatusNotifier); "
    "меню Ирты открывается по Ctrl + правой кнопке мыши на звезде.\n";

}  // namespace app
