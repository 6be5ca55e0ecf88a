// The hint beside the mascot: one line of text in an input-transparent popup above every
// window; the shell-side facility. Any thread (the work runs on the main thread).
// Without a popup `prepare` answers nothing, the host then shows no hint, and the rest do nothing.
#pragma once
#include <optional>
#include <string_view>

namespace tip {

struct Size {
    int width = 0, height = 0;  // physical pixels
};

// Puts the text into the popup, which stays where it is; the popup's size for it, nothing when
// it cannot be shown (no display).
std::optional<Size> prepare(std::string_view text);
// Shows the popup with its top-left corner at (x, y), physical pixels, or moves it there.
void show_at(int x, int y);
void hide();

}  // namespace tip
