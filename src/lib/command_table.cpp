// The 21 commands in the handler's order: form, arguments and body.
// A row whose body is nullptr is not built yet and is rejected as unknown.
#include "lib/commands.hpp"
#include "lib/local_goal.hpp"
#include "lib/mascot.hpp"
#include "lib/quick.hpp"
#include "lib/studio.hpp"

namespace commands {

const std::vector<Command>& table() {
    using enum Type;
    static const std::vector<Command> t = {
        {"pet_action", Form::async, {{"action", text}}, app::pet_action},
        {"drop_preview", Form::sync, {{"data", text}}, app::drop_preview},
        {"widget_action", Form::async, {{"action", text}}, app::widget_action},
        {"relay", Form::async, {{"request", any}}, nullptr},
        {"panel_action", Form::async, {{"action", text}, {"values", opt_ints}}, app::panel_action},
        {"incoming", Form::async, {}, nullptr},
        {"export_copy", Form::async, {{"format", text}, {"data", text}}, nullptr},
        {"operate", Form::async, {{"path", text}, {"op", text}, {"old", text}, {"new", text}}, nullptr},
        {"locate", Form::async, {{"query", text}, {"apps", boolean}}, nullptr},
        {"launch_known", Form::async, {{"id", text}}, nullptr},
        {"control_ui", Form::async, {{"op", text}, {"value", text}, {"target", text}}, nullptr},
        {"office_file", Form::async, {{"path", text}, {"data", opt_text}}, nullptr},
        {"make_desktop_folder", Form::sync, {{"name", text}}, nullptr},
        {"visual_step", Form::async, {{"op", text}, {"x", number}, {"y", number}, {"text", text}}, nullptr},
        {"music74", Form::async, {}, nullptr},
        {"shared_document", Form::async, {{"query", text}}, nullptr},
        {"share_folder", Form::async, {{"enable", boolean}}, nullptr},
        {"save_parcel", Form::async, {{"name", text}, {"data", text}}, nullptr},
        {"local_goal", Form::async, {{"goal", text}}, app::local_goal},
        {"telegram_config", Form::sync, {}, nullptr},
        {"cloud_api", Form::async, {{"action", text}, {"body", text}}, nullptr},
    };
    return t;
}

}  // namespace commands
