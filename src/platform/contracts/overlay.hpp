// The pointer overlay: an always-on-top, click-through picture of the arrow that stands in
// for the hidden system cursor while a step moves the pointer. Any thread; the work is done on
// the main thread and waited for. Without an overlay every call does nothing and the picture
// is empty.
#pragma once
#include <cstddef>
#include <span>

namespace screen {

// Shows, moves or removes the overlay, synchronously on the main thread. x and y are the
// arrow tip in global points (top-left origin), display_height the main display's height
// in points, scale the picture's size factor.
// - with the image and scale 1: create it if absent, place it, raise it, hide the cursor;
// - without the image, scale not 0: move and rescale the existing overlay;
// - scale 0: remove it and show the cursor again if the overlay hid it.
void plane75(const unsigned char* image, std::size_t length, double x, double y, double display_height,
             double scale);

// The arrow picture: a 126 × 126 RGBA PNG shown at 42 × 42 points, tip 3 points in from the
// top-left corner.
std::span<const unsigned char> arrow_picture();

}  // namespace screen
