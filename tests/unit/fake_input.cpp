// The fake input facility: a pointer that follows posted moves inside the screen, plus the
// scripted interference of a user (a nudge of the mouse, Esc held).
#include <algorithm>

#include "fake_screen.hpp"

namespace input {

using fake::screen;

// Calls read their scripted behaviour from the `input` part of the shared fake::screen() and
// record what was done there, under its lock. confine() takes no lock itself, so its callers must
// hold it; with a width of 1920 it keeps x within 0 to 1919. The thresholds are off at -1.
static void confine(fake::Input& in) {
    in.pointer.x = std::clamp(in.pointer.x, 0.0, in.width - 1);
    in.pointer.y = std::clamp(in.pointer.y, 0.0, in.height - 1);
}

bool permitted() {
    std::lock_guard l(screen().lock);
    return screen().input.permitted;
}

void request_permission() {
    std::lock_guard l(screen().lock);
    ++screen().input.permission_requests;
}

bool pointer(Pixel& at) {
    std::lock_guard l(screen().lock);
    auto& in = screen().input;
    // With a limit of 2, two reads succeed and the third fails, leaving `at` untouched and
    // uncounted.
    if (in.reads_before_failure >= 0 && in.reads >= in.reads_before_failure) return false;
    ++in.reads;
    at = in.pointer;
    return true;
}

bool escape_down() {
    std::lock_guard l(screen().lock);
    auto& in = screen().input;
    return (in.escape_after_moves >= 0 && int(in.moves.size()) >= in.escape_after_moves) ||
           (in.escape_after_act && !in.acts.empty());
}

bool move(Pixel to) {
    std::lock_guard l(screen().lock);
    auto& in = screen().input;
    if (in.move_fails) return false;
    in.moves.push_back(to);
    in.pointer = {to.x + in.drift.x, to.y + in.drift.y};
    // Equality makes the nudge happen once. A move to x = 100 with drift 2 and bump 50 ends at
    // 152, while `moves` keeps 100.
    if (int(in.moves.size()) == in.bump_after_moves) in.pointer = {in.pointer.x + in.bump.x, in.pointer.y + in.bump.y};
    confine(in);
    return true;
}

static std::string pair(Pixel p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }

bool click(Pixel at) {
    std::lock_guard l(screen().lock);
    auto& in = screen().input;
    if (in.act_fails) return false;
    in.pointer = at;
    confine(in);
    // The log holds the requested point, cut to whole pixels, even when the pointer was confined
    // elsewhere.
    in.acts.push_back("click " + pair(at));
    return true;
}

bool scroll(int lines) {
    std::lock_guard l(screen().lock);
    auto& in = screen().input;
    if (in.act_fails) return false;
    in.acts.push_back("scroll " + std::to_string(lines));
    return true;
}

bool key(char32_t character) {
    std::lock_guard l(screen().lock);
    auto& in = screen().input;
    if (in.keys_before_failure >= 0 && int(in.typed.size()) >= in.keys_before_failure) return false;
    in.typed.push_back(character);
    return true;
}

void end_typing() {
    std::lock_guard l(screen().lock);
    ++screen().input.typing_ends;
}

}  // namespace input
