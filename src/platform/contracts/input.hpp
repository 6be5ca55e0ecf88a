// Synthetic pointer and keyboard input, pointer position and key state on the desktop.
// Positions are physical pixels of the global screen space (top-left origin).
// Called from one blocking worker at a time (BUSY keeps steps apart), never the main thread.
// Without input posting `permitted` is false (the host asks the user for the permission in its
// own text) and every other call answers false.
#pragma once

namespace input {

struct Pixel {
    double x = 0, y = 0;
};

// Whether synthetic input can be posted at all.
bool permitted();
// Asks the desktop to let the host post input, where the desktop has such a prompt.
void request_permission();

// The pointer position; false when it cannot be read.
bool pointer(Pixel& at);
bool escape_down();

// Each returns false when the event could not be posted.
bool move(Pixel to);
bool click(Pixel at);      // left button down and up at that point
bool scroll(int lines);    // positive: up, negative: down, at the pointer
bool key(char32_t character);  // one key-down and key-up carrying the character
// Puts back whatever typing borrowed from the keyboard map; after every typing step.
void end_typing();

}  // namespace input
