// The chat window: showing it with its boot check, and the title signal of the chat page.
#pragma once
#include <chrono>
#include <string>
#include <string_view>

namespace app {

// Shows and focuses the chat window, then checks once, 8 seconds later, that its page booted.
void chat();
// A click on a notification of the chat page: the window comes up on the screen the page's own
// click handler chose (it is not sent back to the chat).
void notice_clicked(std::string_view label);
// The boot check's body: reloads the chat page once when its application never appeared.
void boot_check();
// A window's document title changed; the chat page uses it to switch the appearance mode.
void title_changed(std::string_view label, const std::string& title);

inline constexpr const char* boot_script =
    "if(document.querySelector('#app[hidden]')&&!document.querySelector('#boot15')&&!sessionStorage.retry15)"
    "{sessionStorage.retry15='1';location.reload()}";

}  // namespace app
