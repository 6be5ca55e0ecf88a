// The 22 commands in the handler's order: form, arguments, who may call and body.
// A row whose body is nullptr is not built yet and is rejected as unknown.
#include "lib/frame/commands.hpp"

#include "assistant/control.hpp"
#include "lib/window/incoming.hpp"
#include "assistant/launch.hpp"
#include "assistant/locate.hpp"
#include "assistant/office.hpp"
#include "assistant/operate.hpp"
#include "cloud/bridge.hpp"
#include "cloud/local_model.hpp"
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
    // A caller outside the column gets the same answer its body gave it before the column existed:
    // some pages read a refusal as a plain "no".
    static const std::vector<Command> t = {
        {"pet_action", Form::async, {{"action", text}}, {"mascot", Page::any, ok()}, app::pet_action},
        {"drop_preview", Form::sync, {{"data", text}}, {"mascot", Page::any, fail("size")}, app::drop_preview},
        {"widget_action", Form::async, {{"action", text}}, {"quick", Page::any, ok()}, app::widget_action},
        {"clipboard_text", Form::async, {{"limit", number}}, {"quick", Page::quick_panel, fail("Нет доступа")}, app::clipboard_text},
        {"relay", Form::async, {{"request", any}}, {"quick", Page::any, fail("Недоступно")}, cloud::relay},
        {"panel_action", Form::async, {{"action", text}, {"values", opt_ints}}, {"appearance", Page::any, ok()},
         app::panel_action},
        {"incoming", Form::async, {}, {"quick", Page::any, fail("Нет доступа")}, assistant::incoming},
        {"export_copy", Form::async, {{"format", text}, {"data", text}}, {"quick", Page::any, fail("Размер превышен")},
         saving::export_copy},
        {"operate", Form::async, {{"path", text}, {"op", text}, {"old", text}, {"new", text}},
         {"quick", Page::any, fail("Нет доступа")}, assistant::operate},
        {"locate", Form::async, {{"query", text}, {"apps", boolean}}, {"quick", Page::any, fail("Уточни название.")},
         assistant::locate},
        {"launch_known", Form::async, {{"id", text}, {"probe", opt_boolean}}, {"quick", Page::any, fail("Нет доступа")}, assistant::launch_known},
        {"control_ui", Form::async, {{"op", text}, {"value", text}, {"target", text}},
         {"quick", Page::any, fail(std::string(assistant::unclear_text))}, assistant::control_ui},
        {"office_file", Form::async, {{"path", text}, {"data", opt_text}}, {"quick", Page::any, fail("Нет доступа")},
         assistant::office_file},
        {"make_desktop_folder", Form::sync, {{"name", text}}, {"quick", Page::quick_panel, fail("Открой мини-чат")},
         saving::make_desktop_folder},
        {"visual_step", Form::async, {{"op", text}, {"x", number}, {"y", number}, {"text", text}},
         {"quick", Page::any, fail(std::string(screen::bad_step_text))}, screen::visual_step},
        {"music74", Form::async, {}, {"mascot", Page::any, ok(false)}, music::music74},
        {"shared_document", Form::async, {{"query", text}}, {"quick", Page::any, fail("Нет доступа")},
         share59::shared_document},
        {"share_folder", Form::async, {{"enable", boolean}}, {"quick", Page::any, fail("Нет доступа")}, share59::share_folder},
        {"save_parcel", Form::async, {{"name", text}, {"data", text}}, {"main", Page::local_client, fail("Недопустимый файл")},
         saving::save_parcel},
        {"local_goal", Form::async, {{"goal", text}}, {"main", Page::local_client, fail("Недоступно")}, app::local_goal},
        {"telegram_config", Form::sync, {}, {"main", Page::local_client, fail("Local only")}, cloud::telegram_config},
        {"cloud_api", Form::async, {{"action", text}, {"body", text}, {"stream", opt_text}, {"stop", opt_text}},
         {"main", Page::local_client, fail("Запрос отклонён")},
         cloud::cloud_api},
        {"local_model", Form::async, {{"address", text}, {"body", opt_text}, {"stream", opt_text}, {"stop", opt_text}},
         {"main", Page::local_client, fail("Запрос отклонён")}, cloud::local_model},
    };
    return t;
}

}  // namespace commands
