// screen::action: typing, and the visible pointer journey that ends in a click or a scroll.
// Positions here are global points; the input facility speaks pixels (points × scale).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "platform/contracts/shell.hpp"
#include "platform/contracts/input.hpp"
#include "platform/contracts/overlay.hpp"
#include "screen/screen.hpp"

namespace screen {

using clock = std::chrono::steady_clock;

// An act is either a run of key presses or a journey that moves the real pointer and the overlay
// together, frame by frame, then clicks or scrolls and plays a short pulse. action picks the
// branch; journey plans a curve in points and converts to pixels at each input call. Before every
// move it compares the pointer with the last position it set, so the user can take over at any
// moment. Nothing is kept between calls, and the calling thread sleeps between frames.
static constexpr double touch_limit = 12;   // the user took the mouse during the journey
static constexpr double target_limit = 2;   // the pointer is not where we left it
static constexpr int pulse_frames = 17;
static constexpr int scroll_lines = 5;
static constexpr auto frame_pause = std::chrono::milliseconds(8);
static constexpr auto pulse_pause = std::chrono::milliseconds(10);

// The constant part keeps the time above zero, so the division in journey is defined even when the
// pointer is already on the target. 350 points take 0.2 + 0.27 = 0.47 s; from about 1243 points
// on, the cap of 0.98 s holds.
double journey_seconds(double length) { return std::min(length / 1750 + 0.27, 0.98); }

// Runs from 0 to 1 with no speed or acceleration at either end; t = 0.5 gives 0.125 × 4 = 0.5.
static double smootherstep(double t) { return t * t * t * (t * (6 * t - 15) + 10); }

// Eased progress along d plus a sideways bulge along (-d.y, d.x), which is zero at both ends and
// 11% of the distance in the middle. From (0, 0) by (100, 0), t = 0.5 gives (50, 11) for side 1
// and (50, -11) for side -1.
static Point journey_point(Point s, Point d, double t, double side) {
    double e = smootherstep(t);
    double w = side * 0.11 * std::sin(std::numbers::pi * e);
    return {s.x + e * d.x + w * -d.y, s.y + e * d.y + w * d.x};
}

Point journey_point(Point s, Point d, double t) { return journey_point(s, d, t, 1); }

// Dips from 1 to 0.8 at frame 8 and is back at 1 in frame 16, so the arrow ends the pulse at its
// normal size.
double pulse_scale(int i) {
    double v = std::sin(std::numbers::pi * i / 16);
    return 1 - 0.2 * v * v;
}

static double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

namespace {

struct Box {
    double left, top, right, bottom;
    bool holds(Point p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
    Point clamp(Point p) const { return {std::clamp(p.x, left, right), std::clamp(p.y, top, bottom)}; }
};

// One step's view of the main display: its bounds in points and the pixel factor.
struct Display {
    double x, y, width, height, scale;
    Point at(double fx, double fy) const { return {x + fx * width, y + fy * height}; }
    input::Pixel pixel(Point p) const { return {p.x * scale, p.y * scale}; }
    Point point(input::Pixel p) const { return {p.x / scale, p.y / scale}; }
};

// Removes the overlay on every way out of the journey, exceptions included.
struct Overlay {
    double height;
    Overlay(Point at, double display_height) : height(display_height) {
        auto image = arrow_picture();
        plane75(image.data(), image.size(), at.x, at.y, height, 1);
    }
    // The scale must not be 0, which would remove the overlay; pulse_scale stays between 0.8 and
    // 1.
    void place(Point at, double scale) const { plane75(nullptr, 0, at.x, at.y, height, scale); }
    ~Overlay() { plane75(nullptr, 0, 0, 0, height, 0); }
};

}  // namespace

// Converts the pixel frame to points: 2880 × 1800 at scale 2 becomes 1440 × 900. The checks come
// first because the scale is a divisor and an empty frame has no place for a target.
static std::optional<Display> main_display() {
    auto s = shell::primary_screen();
    if (!s || s->scale <= 0 || s->frame.width <= 0 || s->frame.height <= 0) return std::nullopt;
    return Display{s->frame.x / s->scale, s->frame.y / s->scale, s->frame.width / s->scale,
                   s->frame.height / s->scale, s->scale};
}

static bool read_pointer(const Display& d, Point& at) {
    input::Pixel p;
    if (!input::pointer(p)) return false;
    at = d.point(p);
    return true;
}

// The whole text is checked before the first key, so a bad character means nothing is typed. A
// refused key stops the loop, but the characters before it have already been sent; end_typing runs
// in both cases.
static commands::Answer type(std::string_view text) {
    auto chars = step_text(text);
    if (!chars) return commands::fail(std::string(bad_step_text));
    commands::Answer result = commands::ok("");
    for (char32_t c : *chars) {
        if (!input::key(c)) {
            result = commands::fail(std::string(no_keyboard_text));
            break;
        }
    }
    input::end_typing();
    return result;
}

static commands::Answer journey(std::string_view op, const Display& display, Point target) {
    Point start;
    if (!read_pointer(display, start)) return commands::fail(std::string(no_pointer_text));
    const Point d{target.x - start.x, target.y - start.y};
    const double length = std::hypot(d.x, d.y);

    // A pointer cannot leave the screen: a bulge past its edge would be clamped there and
    // read back as the user's own movement, so the curve bends to the side that stays on.
    const double one = 1 / display.scale;
    // The last reachable position is one pixel short of the far edge: 1439.5 for a width of 1440
    // at scale 2. The box also takes in the start, which may lie on another monitor, so that
    // clamping does not make the pointer jump.
    Box box{std::min(display.x, start.x), std::min(display.y, start.y),
            std::max(display.x + display.width - one, start.x), std::max(display.y + display.height - one, start.y)};
    // Only the midpoint is tested, where the bulge is widest; the clamp in the loop holds the rest
    // of the curve inside.
    const double side = box.holds(journey_point(start, d, 0.5, 1)) ? 1 : -1;

    Overlay overlay(start, display.height);
    const double seconds = journey_seconds(length);
    const auto began = clock::now();
    Point last = start;
    for (;;) {
        Point now;
        if (!read_pointer(display, now)) return commands::fail(std::string(no_pointer_text));
        // This must come before the next move, while last is still the position set in the
        // previous frame. In the first frame last is the start itself.
        if (input::escape_down() || distance(now, last) > touch_limit) return commands::fail(std::string(moved_text));
        // Progress follows the clock, not a frame count, so slow frames make larger steps instead
        // of a longer journey. The cap at 1 makes the last frame land on the target.
        double t = std::min(std::chrono::duration<double>(clock::now() - began).count() / seconds, 1.0);
        last = box.clamp(journey_point(start, d, t, side));
        if (!input::move(display.pixel(last))) return commands::fail(std::string(no_event_text));
        overlay.place(last, 1);
        std::this_thread::sleep_for(frame_pause);
        if (t >= 1) break;
    }

    Point now;
    if (!read_pointer(display, now)) return commands::fail(std::string(no_pointer_text));
    // Stricter than during the journey, 2 points instead of 12, because the act would otherwise
    // hit something beside the target.
    if (input::escape_down() || distance(now, target) > target_limit)
        return commands::fail(std::string(press_cancelled_text));
    // A scroll carries no position, so it depends on the check above having found the pointer at
    // the target.
    bool posted = op == "click" ? input::click(display.pixel(target))
                                : input::scroll(op == "up" ? scroll_lines : -scroll_lines);
    if (!posted) return commands::fail(std::string(no_event_text));

    for (int i = 0; i < pulse_frames; ++i) {
        if (!read_pointer(display, now)) return commands::fail(std::string(no_pointer_text));
        // The act is already posted, so a moved pointer or Escape only cuts the pulse short and
        // the answer is still ok.
        if (distance(now, target) > target_limit || input::escape_down()) break;
        overlay.place(target, pulse_scale(i));
        std::this_thread::sleep_for(pulse_pause);
    }
    return commands::ok("");
}

// Without permission the request is made and the step fails at once, without waiting for the
// user's decision. Typing branches off before the display is looked up, so it ignores x and y.
commands::Answer action(std::string_view op, std::string_view text, double x, double y) {
    if (!input::permitted()) {
        input::request_permission();
        return commands::fail(std::string(input_permission_text));
    }
    if (op == "type") return type(text);
    auto display = main_display();
    if (!display) return commands::fail(std::string(no_event_text));
    return journey(op, *display, display->at(x, y));
}

}  // namespace screen
