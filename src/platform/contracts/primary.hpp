// The text selected in the focused application (the X PRIMARY selection) and the text copied to
// the clipboard (the CLIPBOARD selection). Without a selection facility the answer is always
// nothing, which the host reads as empty.
#pragma once
#include <optional>
#include <string>

namespace primary {

// Asks the selection's owner through the main thread and waits for the answer; nothing when
// there is no selection or it holds no text. Call from a thread other than the main thread.
std::optional<std::string> read();
// The clipboard's text, in whichever text form its owner offers it; the same waiting rules.
std::optional<std::string> read_clipboard();

}  // namespace primary
