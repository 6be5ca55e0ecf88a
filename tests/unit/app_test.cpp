// Start-up, close handling and the open event against the fake shell.
#include <gtest/gtest.h>

#include <thread>

#include "lib/window/incoming.hpp"
#include "fixture.hpp"
#include "app/app.hpp"
#include "lib/window/tray_menu.hpp"

// The mascot is created by the caller before setup, here and in the other setup tests; setup adds
// main and quick and leaves both hidden.
TEST(App, SetupCreatesMainAndQuickHidden) {
    fake::fresh();
    ASSERT_TRUE(shell::create("mascot"));
    ASSERT_TRUE(app::setup());
    EXPECT_TRUE(shell::exists("main"));
    EXPECT_TRUE(shell::exists("quick"));
    EXPECT_FALSE(shell::visible("main"));
    EXPECT_FALSE(shell::visible("quick"));
    EXPECT_TRUE(shell::visible("mascot"));
}

TEST(App, SetupPlacesTheMascotWatchesItAndBuildsTheTray) {
    fake::fresh();
    ASSERT_TRUE(shell::create("mascot"));
    ASSERT_TRUE(app::setup());
    EXPECT_TRUE(fake::logged("position mascot 2564,1344"));
    // An entry under the mascot's label shows that setup asked to hear about its moves, besides
    // placing it once.
    EXPECT_TRUE(fake::state().moved.count("mascot"));
    EXPECT_FALSE(fake::desktop().menu.empty());

    // A fresh fake leaves the tray as the only thing that can fail, so the false answer comes from
    // it: setup does not go on without a tray.
    fake::fresh();
    fake::desktop().tray_fails = true;
    ASSERT_TRUE(shell::create("mascot"));
    EXPECT_FALSE(app::setup());
}

TEST(App, ShortcutsFallBackWhenAltSpaceIsTaken) {
    using shortcuts::alt, shortcuts::shift;
    // The order of the grabbed lists matters, as vectors compare element by element: X is asked
    // for first, then Alt + Space, and Alt + Shift + Space only if that was refused. With space
    // taken, the result is {x, shifted}.
    const shortcuts::Combo x{alt | shift, "x"}, space{alt, "space"}, shifted{alt | shift, "space"};
    // The tray items and the quick panel's page name the combination in effect, and none they
    // could not have.
    struct Case {
        // taken is what the fake desktop refuses, grabbed what registration must end up holding.
        // With all three refused, the labels lose their suffix and the page gets null for both
        // names.
        std::vector<shortcuts::Combo> taken, grabbed;
        std::string quick, grab, page;
    } cases[] = {
        {{}, {x, space}, "Быстрый вопрос · Alt + Space", "Текст из приложения · Alt + Shift + X",
         R"(window.irtaShortcuts={"panel":"Alt + Space","text":"Alt + Shift + X"};)"},
        {{space}, {x, shifted}, "Быстрый вопрос · Alt + Shift + Space", "Текст из приложения · Alt + Shift + X",
         R"(window.irtaShortcuts={"panel":"Alt + Shift + Space","text":"Alt + Shift + X"};)"},
        {{x, space, shifted}, {}, "Быстрый вопрос", "Текст из приложения",
         R"(window.irtaShortcuts={"panel":null,"text":null};)"},
    };
    for (const auto& c : cases) {
        fake::fresh();
        fake::windows({"quick", "mascot"});
        fake::desktop().taken = c.taken;
        // The menu has to be there first, because registration puts the combination into the text
        // of existing items.
        ASSERT_TRUE(app::build_tray());
        app::register_shortcuts();
        EXPECT_EQ(fake::desktop().grabbed, c.grabbed);
        EXPECT_EQ(fake::item("quick")->text, c.quick);
        EXPECT_EQ(fake::item("grab")->text, c.grab);
        EXPECT_TRUE(fake::logged("keep_script quick")) << "kept for every later load of the page";
        EXPECT_EQ(fake::scripts_in("quick"), std::vector<std::string>{c.page});
        EXPECT_EQ(fake::scripts_in("mascot"), std::vector<std::string>{c.page}) << "the star names it too";
    }
}

// The second argument tells a press (true) from a release (false). Acting on both would open the
// panel and close it again within one keystroke.
TEST(App, ShortcutActsOnThePressOnly) {
    fake::fresh();
    fake::windows({"mascot", "quick"}, {"mascot"});
    app::register_shortcuts();
    // A reference to the handler that register_shortcuts stored in the fake, so the test can play
    // the desktop's part. The ASSERT below stops the test before an unset handler is called.
    auto& handler = fake::desktop().shortcut;
    ASSERT_TRUE(handler);
    const shortcuts::Combo space{shortcuts::alt, "space"};
    handler(space, false);
    EXPECT_FALSE(fake::win("quick").visible);
    handler(space, true);
    EXPECT_TRUE(fake::win("quick").visible);
    handler(space, false);
    EXPECT_TRUE(fake::win("quick").visible);
    handler(space, true);  // visible and focused: the toggle closes it
    EXPECT_FALSE(fake::win("quick").visible);
}

TEST(App, SetupFailsWhenAWindowCannotBeCreated) {
    for (const char* label : {"main", "quick"}) {
        fake::fresh();
        // Set after fresh(), which would wipe it. The two passes cover a failure at either window.
        fake::state().fail_create = {label};
        ASSERT_TRUE(shell::create("mascot"));
        EXPECT_FALSE(app::setup()) << label;
    }
}

// close_request answers whether the window may really close. False means it was hidden and lives
// on, which main, quick and mascot need so they can be shown again.
TEST(App, CloseRequestsHideAfterTheirPageScriptAndLetTheStudioClose) {
    struct Case {
        const char* label;
        // Not always the window being closed: closing main runs its script in the quick panel.
        const char* script_window;
        const char* script;
    };
    const Case cases[] = {
        {"quick", "quick", "window.stopRecording15?.()"},
        {"main", "quick", "window.endDesktop16?.()"},
        {"mascot", "mascot", "window.pausePet?.(true)"},
    };
    for (const auto& c : cases) {
        fake::fresh();
        for (const char* l : {"mascot", "main", "quick"}) shell::create(l);
        // Shown first, so that being invisible afterwards proves the request hid it.
        shell::show(c.label);
        EXPECT_FALSE(app::close_request(c.label)) << c.label;
        EXPECT_FALSE(shell::visible(c.label)) << c.label;
        EXPECT_EQ(fake::scripts_in(c.script_window), std::vector<std::string>{c.script}) << c.label;
    }
    // Only main exists now, so its script has no page to run in; the request must still answer
    // false without trying an eval.
    fake::fresh();
    shell::create("main");
    EXPECT_FALSE(app::close_request("main"));  // no quick window: no script anywhere
    EXPECT_TRUE(fake::state().scripts.empty());
    EXPECT_EQ(fake::logged_with("eval"), std::vector<std::string>{});
    shell::create("appearance");
    EXPECT_TRUE(app::close_request("appearance"));
}

TEST(App, OpenEventTakesTheFirstLocalFileOnly) {
    using V = std::vector<std::string>;
    // The https entry is skipped, not treated as the end of the list, and %20 is decoded to a
    // space. An empty host and localhost both count as local; a named server does not.
    EXPECT_EQ(app::first_local_file(V{"https://example.com/a.txt", "file:///tmp/a%20b.txt", "file:///tmp/c.txt"}),
              "/tmp/a b.txt");
    EXPECT_EQ(app::first_local_file(V{"file://localhost/tmp/x.png"}), "/tmp/x.png");
    EXPECT_EQ(app::first_local_file(V{"file://server/share/x.png", "mailto:a@b"}), std::nullopt);
    EXPECT_EQ(app::first_local_file(V{}), std::nullopt);
    // Files waiting to be taken outlive a single test, so anything left by an earlier one is
    // drained before the counts below mean anything.
    while (assistant::take_file()) {
    }
    app::open_files(V{"https://example.com/", "file:///tmp/one.txt", "file:///tmp/two.txt"});
    EXPECT_EQ(assistant::take_file(), "/tmp/one.txt");
    app::open_files(V{"https://example.com/"});
    // Also shows that two.txt was never queued, since it would come out here.
    EXPECT_EQ(assistant::take_file(), std::nullopt);
}

TEST(App, PulseCallsTheChatPageUntilItsWindowIsGone) {
    fake::fresh();
    shell::create("main");
    // The loop blocks its caller, so it gets its own thread, with a 2 ms interval to keep the test
    // short. Waiting for three scripts proves that it repeats.
    std::thread pulse(app::pulse_loop, std::chrono::milliseconds(2));
    while (fake::scripts_in("main").size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    shell::destroy("main");
    pulse.join();  // ends by itself once main is gone
    // Covers any calls made between the third one and the window's end as well.
    for (const auto& s : fake::scripts_in("main")) EXPECT_EQ(s, app::pulse_script);
}

TEST(App, MascotCheckReloadsOnlyAVisibleMascot) {
    fake::fresh();
    app::mascot_check();  // no mascot: nothing
    EXPECT_TRUE(fake::state().log.empty());
    shell::create("mascot");
    app::mascot_check();
    EXPECT_EQ(fake::scripts_in("mascot"), std::vector<std::string>{app::reload_check});
    EXPECT_TRUE(fake::logged("show mascot"));
    shell::hide("mascot");
    // The script from the visible check is still recorded; without clearing it, the last
    // expectation would fail even when nothing new ran.
    fake::state().scripts.clear();
    app::mascot_check();
    EXPECT_TRUE(fake::scripts_in("mascot").empty());
}
