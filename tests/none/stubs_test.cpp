// The host on a platform without a desktop: every facility answers its failure, and the host
// logic above it turns that into its usual text instead of crashing or waiting.
#include <gtest/gtest.h>

#include "assistant/handoff.hpp"
#include "assistant/launch.hpp"
#include "app/app.hpp"
#include "lib/window/music.hpp"
#include "platform/contracts/apps.hpp"
#include "platform/contracts/bus.hpp"
#include "platform/contracts/chooser.hpp"
#include "platform/contracts/grab.hpp"
#include "platform/contracts/input.hpp"
#include "platform/contracts/overlay.hpp"
#include "platform/contracts/primary.hpp"
#include "platform/contracts/shell.hpp"
#include "platform/contracts/shortcuts.hpp"
#include "platform/contracts/tip.hpp"
#include "platform/contracts/tray.hpp"
#include "screen/screen.hpp"
#include "share59/share59.hpp"

namespace {

// Folds the ok flag and the text into one string, so a table row can't match on the text while the
// flag is wrong. A string value goes in without JSON quotes and anything else as its dump: a
// successful false reads "ok false", a failure "fail " and its error.
std::string text_of(const commands::Answer& a) {
    if (!a.ok) return "fail " + a.error;
    return "ok " + (a.value.is_string() ? a.value.get<std::string>() : a.value.dump());
}

}  // namespace

// Every row is evaluated while the array is built, before the first check. Inside a row, && stops
// at the first call that does not fail, so a failing row names the facility but not the call. Most
// calls answer something empty or false, while shell::eval answers a text.
TEST(NonePlatform, EveryFacilityAnswersItsFailure) {
    input::Pixel at;
    struct Row {
        const char* facility;
        bool failed;
    } rows[] = {
        {"shell: no window", !shell::create("main") && !shell::exists("main") && !shell::outer("main") &&
                                 !shell::primary_screen() && !shell::address("main")},
        {"shell: no page", shell::eval("main", "1") == "Недоступно" && !shell::hand_script("main", "1") &&
                               !shell::cookies("main", "https://irta.ai/")},
        {"tray", !tray::build("Ирта AI", {{"quit", "Выход"}}, nullptr) && !tray::checked("quit") &&
                     !tray::host_present()},
        {"shortcuts", !shortcuts::add({shortcuts::alt, "space"})},
        {"selection", !primary::read()},
        {"chooser", chooser::folder("Папка").outcome == chooser::Outcome::failed},
        {"capture", !grab::primary_jpeg("/nonexistent/screen.jpg")},
        {"input", !input::permitted() && !input::pointer(at) && !input::move({1, 1}) && !input::click({1, 1}) &&
                      !input::scroll(1) && !input::key(U'я') && !input::escape_down()},
        {"overlay", screen::arrow_picture().empty()},
        {"hint popup", !tip::prepare("Студия · правая кнопка мыши")},
        {"session bus", !session_bus::names(500) && !session_bus::string_property("a.b", "/", "a.b", "c", 500) &&
                            !session_bus::show_item("/tmp", 500)},
        {"applications", apps::default_for("text/plain").empty() && apps::installed().empty()},
    };
    // EXPECT and not ASSERT, so one facility that answers wrongly does not hide the rows after it.
    for (auto& r : rows) EXPECT_TRUE(r.failed) << r.facility;
    // Calls that only act do nothing, and work for the main thread runs where it is asked.
    shell::show("main");
    // These calls give nothing to compare; the check is that they return at all with no window,
    // popup or picture behind them.
    shell::set_position("main", 1, 2);
    shell::emit("main", "irta-reply", "{}");
    shell::keep_script("main", "1");
    tip::show_at(1, 1);
    tip::hide();
    input::end_typing();
    screen::plane75(nullptr, 0, 1, 1, 1080, 0);
    // No main loop runs in this test, so work that was queued for one would never finish. The 7
    // has to come back from a direct call.
    EXPECT_EQ(shell::on_main([] { return 7; }), 7);
}

TEST(NonePlatform, TheHostSaysWhatItCannotDo) {
    char name[] = "irta";
    // Laid out as main receives it: a writable name, then the closing null that argc does not
    // count.
    char* argv[] = {name, nullptr};
    EXPECT_EQ(app::run(1, argv), 1);  // "Не удалось открыть Ирту: Недоступно" on standard error
    struct Row {
        const char* what;
        commands::Answer answer;
        std::string text;
    } rows[] = {
        {"screen capture", screen::capture(), "fail " + std::string(screen::recording_text)},
        {"screen step", screen::action("click", "", 10, 10), "fail " + std::string(screen::input_permission_text)},
        {"shared folder", share59::share_folder({"quick", ""}, {{"enable", true}}), "fail Не удалось выбрать папку"},
        {"known application", assistant::launch_known({"quick", ""}, {{"id", "notes"}}),
         "fail Не удалось открыть приложение"},
        {"music", music::music74({"mascot", ""}, commands::json::object()), "ok false"},
    };
    // The answers were computed with the table. Music is the one row that succeeds, since having
    // nothing to ask counts as "not playing".
    for (auto& r : rows) EXPECT_EQ(text_of(r.answer), r.text) << r.what;
    EXPECT_FALSE(handoff::known("calc"));
}
