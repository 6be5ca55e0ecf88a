// The screen steps of the quick panel: visual_step, the picture of the main display,
// the visible pointer journey with its click or scroll, typing, and the busy flag BUSY.
#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "lib/frame/commands.hpp"

namespace screen {

// True from the start of a step to its end; one step at a time in the whole process.
extern std::atomic<bool> BUSY;

inline constexpr std::string_view bad_step_text = "Недопустимый шаг";
inline constexpr std::string_view busy_text = "Дождись завершения шага";
inline constexpr std::string_view worker_text = "Сбой управления экраном";
inline constexpr std::string_view no_folder_text = "Нет временной папки";
inline constexpr std::string_view recording_text =
    "Разреши запись экрана для Ирты в настройках конфиденциальности macOS.";
inline constexpr std::string_view unreadable_text = "Снимок недоступен";
inline constexpr std::string_view bad_picture_text = "Проверь доступ к экрану.";
inline constexpr std::string_view input_permission_text =
    "Разреши Ирте «Универсальный доступ» в настройках macOS.";
inline constexpr std::string_view no_keyboard_text = "Нет доступа к вводу";
inline constexpr std::string_view no_pointer_text = "Не вижу курсор";
inline constexpr std::string_view moved_text = "Движение отменено";
inline constexpr std::string_view press_cancelled_text = "Нажатие отменено";
inline constexpr std::string_view no_event_text = "Событие недоступно";

// The body of `visual_step`: checks, the BUSY swap, hiding the mascot and the panel,
// the step on a blocking worker, and showing the windows again.
commands::Answer visual_step(const commands::Caller& caller, const commands::json& args);

// Both block for the whole step and run only on a blocking worker thread.
// capture: the main display as Base64 JPEG text. action: click, up, down or type.
commands::Answer capture();
commands::Answer action(std::string_view op, std::string_view text, double x, double y);

// The characters of a step's text (UTF-8), or nothing when it breaks the length or
// character rules or is not valid UTF-8.
std::optional<std::u32string> step_text(std::string_view text);

struct Point {
    double x = 0, y = 0;
};

// The journey's length in seconds for a distance in points.
double journey_seconds(double length);
// The pointer position at progress t in [0, 1] on the way from s by d.
Point journey_point(Point s, Point d, double t);
// The overlay's scale in frame i (0..16) of the pulse after the act.
double pulse_scale(int i);

}  // namespace screen
