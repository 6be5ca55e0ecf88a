// No input can be posted or read.
#include "platform/contracts/input.hpp"

namespace input {

bool permitted() { return false; }
void request_permission() {}
bool pointer(Pixel&) { return false; }
bool escape_down() { return false; }
bool move(Pixel) { return false; }
bool click(Pixel) { return false; }
bool scroll(int) { return false; }
bool key(char32_t) { return false; }
void end_typing() {}

}  // namespace input
