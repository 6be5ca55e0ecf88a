// The chat window: showing it with its boot check, and the title signal of the chat page.
#pragma once
#include <chrono>
#include <string>
#include <string_view>

namespace app {

// Shows and focuses the chat window, then checks once, 8 seconds later, that its page booted.
void chat();
// The boot check's body: reloads the chat page once when its application never appeared.
void boot_check();
// A window's document title changed; the chat page uses it to switch the appearance mode.
void title_changed(std::string_view label, const std::string& title);

inline constexpr const char* boot_script =
    "if(document.querySelector('#app[hidden]')&&!document.querySelector('#boot15')&&!sessionStorage.retry15)"
    "{sessionStorage.retry15='1';location.reload()}";

}  // namespace app
