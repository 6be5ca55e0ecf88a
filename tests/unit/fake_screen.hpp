// Fakes of the screen facilities (picture, input, overlay) for unit tests: scripted, logged.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/contracts/input.hpp"

namespace fake {

struct Input {
    // Setup.
    bool permitted = true;
    input::Pixel pointer{100, 100};
    double width = 1920, height = 1080;  // the pointer cannot leave this area (pixels)
    input::Pixel drift{};                // every move lands this far from where it was sent
    int bump_after_moves = -1;           // the user moves the mouse once, by `bump`
    input::Pixel bump{};
    int escape_after_moves = -1;         // Esc is held from then on
    bool escape_after_act = false;
    int reads_before_failure = -1;       // pointer reads that still work
    bool move_fails = false, act_fails = false;
    int keys_before_failure = -1;
    // Record.
    int permission_requests = 0;
    int reads = 0;
    std::vector<input::Pixel> moves;
    std::vector<std::string> acts;  // "click 480,540", "scroll 5"
    std::u32string typed;
    int typing_ends = 0;
};

struct OverlayCall {
    bool image;
    double x, y, height, scale;
};

struct Grab {
    bool succeed = true;
    bool write = true;
    std::string bytes = "\xFF\xD8\xFF\xD9";
    std::function<void(const std::string& path)> during;  // runs while the picture is taken
    std::vector<std::string> paths;
};

struct Screen {
    std::mutex lock;
    Input input;
    std::vector<OverlayCall> overlay;
    Grab grab;
};

Screen& screen();
void reset_screen();

}  // namespace fake
