// Taking the picture of the main display: the desktop facility behind screen::capture.
// Any worker thread; blocks while the picture is taken. false on a display that gives no
// picture, which the host reports with its screen-recording permission text.
#pragma once
#include <string>

namespace grab {

// The longer side of a picture is scaled down to at most this many pixels.
inline constexpr int longest_side = 1600;

// Writes the primary monitor as a JPEG into a new file at `path`; false when the picture
// cannot be taken or written (a partly written file is removed).
bool primary_jpeg(const std::string& path);

}  // namespace grab
