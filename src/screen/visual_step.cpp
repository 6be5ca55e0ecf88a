// The visual_step command: argument checks, the BUSY swap, the hidden windows and the worker.
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/contracts/shell.hpp"
#include "lib/helpers/utf8.hpp"
#include "screen/screen.hpp"

namespace screen {

// A step passes its checks, claims BUSY, hides the windows, runs capture or action on a worker and
// then puts everything back. Refusals come before BUSY is claimed, so they change nothing on the
// screen.
std::atomic<bool> BUSY{false};

static constexpr std::size_t max_text = 240;
// Long enough for hidden windows to leave the screen before the picture or the input.
static constexpr auto settle = std::chrono::milliseconds(330);

// The limit counts characters, not bytes: 240 Cyrillic letters pass although they take 480 bytes.
// Control characters are refused, line feed and tab among them; empty text is accepted.
std::optional<std::u32string> step_text(std::string_view text) {
    auto chars = utf8::code_points(text);
    if (!chars || chars->size() > max_text) return std::nullopt;
    for (char32_t c : *chars)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return std::nullopt;
    return chars;
}

static bool known_op(std::string_view op) {
    for (std::string_view o : {"capture", "click", "up", "down", "type"})
        if (op == o) return true;
    return false;
}

static bool fraction(double v) { return v >= 0 && v < 1; }  // NaN fails both

commands::Answer visual_step(const commands::Caller& caller, const commands::json& args) {
    const std::string op = commands::text(args, "op");
    const std::string text = commands::text(args, "text");
    const double x = args.at("x").get<double>();
    const double y = args.at("y").get<double>();
    if (!known_op(op) || !fraction(x) || !fraction(y) || !step_text(text))
        return commands::fail(std::string(bad_step_text));
    if (BUSY.exchange(true)) return commands::fail(std::string(busy_text));

    const bool mascot = shell::exists("mascot") && shell::visible("mascot");
    // A picture the user asked for hands the keyboard back to the panel; after a click or typing
    // the keyboard stays where the step put it.
    const bool keys_back = op == "capture" && shell::keyboard_focused(caller.label);
    if (mascot) shell::hide("mascot");
    shell::hide(caller.label);

    commands::Answer result;
    try {
        result = commands::blocking([&] {
            std::this_thread::sleep_for(settle);
            return op == "capture" ? capture() : action(op, text, x, y);
        });
    } catch (...) {
        result = commands::fail(std::string(worker_text));
    }

    if (mascot) shell::show("mascot");
    shell::show(caller.label);
    if (keys_back) shell::focus(caller.label);
    BUSY.store(false);
    return result;
}

}  // namespace screen
