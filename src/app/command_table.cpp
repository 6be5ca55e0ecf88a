// The 21 commands in the handler's order: form, arguments and body.
// A row whose body is nullptr is not built yet and is rejected as unknown.
#include "lib/frame/commands.hpp"

#include "assistant/control.hpp"
#include "lib/window/incoming.hpp"
#include "assistant/launch.hpp"
#include "assistant/locate.hpp"
#include "assistant/office.hpp"
#include "assistant/operate.hpp"
#include "cloud/bridge.hpp"
#include "cloud/telegram.hpp"
#include "lib/window/local_goal.hpp"
#include "lib/window/mascot.hpp"
#include "lib/window/music.hpp"
#include "lib/window/quick.hpp"
#include "lib/window/saving.hpp"
#include "lib/window/studio.hpp"
#include "screen/screen.hpp"
#include "share59/share59.hpp"

namespace commands {

const std::vector<Command>& table() {
    using enum Type;
    static const std::vector<Command> t = {
        {"pet_action", Form::async, {{"action", text}}, app::pet_action},
        {"drop_preview", Form::sync, {{"data", text}}, app::drop_preview},
        {"widget_action", Form::async, {{"action", text}}, app::widget_action},
        {"relay", Form::async, {{"request", any}}, cloud::relay},
        {"panel_action", Form::async, {{"action", text}, {"values", opt_ints}}, app::panel_action},
        {"incoming", Form::async, {}, assistant::incoming},
        {"export_copy", Form::async, {{"format", text}, {"data", text}}, saving::export_copy},
        {"operate", Form::async, {{"path", text}, {"op", text}, {"old", text}, {"new", text}}, assistant::operate},
        {"locate", Form::async, {{"query", text}, {"apps", boolean}}, assistant::locate},
        {"launch_known", Form::async, {{"id", text}}, assistant::launch_known},
        {"control_ui", Form::async, {{"op", text}, {"value", text}, {"target", text}}, assistant::control_ui},
        {"office_file", Form::async, {{"path", text}, {"data", opt_text}}, assistant::office_file},
        {"make_desktop_folder", Form::sync, {{"name", text}}, saving::make_desktop_folder},
        {"visual_step", Form::async, {{"op", text}, {"x", number}, {"y", number}, {"text", text}}, screen::visual_step},
        {"music74", Form::async, {}, music::music74},
        {"shared_document", Form::async, {{"query", text}}, share59::shared_document},
        {"share_folder", Form::async, {{"enable", boolean}}, share59::share_folder},
        {"save_parcel", Form::async, {{"name", text}, {"data", text}}, saving::save_parcel},
        {"local_goal", Form::async, {{"goal", text}}, app::local_goal},
        {"telegram_config", Form::sync, {}, cloud::telegram_config},
        {"cloud_api", Form::async, {{"action", text}, {"body", text}}, cloud::cloud_api},
    };
    return t;
}

}  // namespace commands
