// Cadence of the pointer journey and the pulse: frames posted and the time between them,
// with the desktop facilities replaced by stubs that only count (host cost plus sleeps).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/contracts/shell.hpp"
#include "platform/contracts/grab.hpp"
#include "platform/contracts/input.hpp"
#include "platform/contracts/overlay.hpp"
#include "screen/screen.hpp"

using steady = std::chrono::steady_clock;

static input::Pixel where{100, 100};
static std::vector<steady::time_point> moves, pulses;
static bool clicked = false;

bool input::permitted() { return true; }
void input::request_permission() {}
bool input::pointer(Pixel& at) { return at = where, true; }
bool input::escape_down() { return false; }
bool input::move(Pixel to) { return where = to, moves.push_back(steady::now()), true; }
bool input::click(Pixel at) { return where = at, clicked = true; }
bool input::scroll(int) { return true; }
bool input::key(char32_t) { return true; }
void input::end_typing() {}
bool grab::primary_jpeg(const std::string&) { return false; }
void screen::plane75(const unsigned char*, std::size_t, double, double, double, double scale) {
    if (clicked && scale != 0) pulses.push_back(steady::now());
}
std::span<const unsigned char> screen::arrow_picture() { return {}; }
// The windows come from the unit tests' fake shell: none exist, the screen is 1920 x 1080 at scale 1.

static void report(const char* what, const std::vector<steady::time_point>& at) {
    double most = 0, sum = 0;
    for (std::size_t i = 1; i < at.size(); ++i) {
        double ms = std::chrono::duration<double, std::milli>(at[i] - at[i - 1]).count();
        most = std::max(most, ms);
        sum += ms;
    }
    std::printf("  %-8s frames %3zu  mean %.2f ms  max %.2f ms\n", what, at.size(),
                at.size() > 1 ? sum / double(at.size() - 1) : 0.0, most);
}

int main() {
    // Targets on a 1920 × 1080 display from (100, 100): about 0, 600 and 1700 points away.
    struct Way { const char* name; double x, y; } ways[] = {
        {"0 pt", 100 / 1920.0, 100 / 1080.0}, {"600 pt", 0.36, 0.45}, {"1700 pt", 0.9, 0.9}};
    for (auto w : ways) {
        where = {100, 100};
        moves.clear(), pulses.clear(), clicked = false;
        auto began = steady::now();
        auto a = screen::action("click", "", w.x, w.y);
        double took = std::chrono::duration<double>(steady::now() - began).count();
        std::printf("%s: %s in %.3f s\n", w.name, a.ok ? "ok" : "failed", took);
        report("journey", moves);
        report("pulse", pulses);
    }
}
