// The selected text of the focused application, handed to the quick panel.
#pragma once
#include <string>
#include <string_view>

namespace app {

// The longest selection handed on, in characters (Unicode scalar values).
inline constexpr size_t selection_limit = 11000;

// Starts the selected-text reader on its own thread and returns at once.
void selection();
// The reader's body: reads the selection, opens the panel and hands the text to its page.
void read_selection();
// Decodes (invalid UTF-8 becomes U+FFFD), trims white space, empties a password's mask
// characters and cuts to the limit, never inside a character.
std::string clean_selection(std::string_view raw);

}  // namespace app
