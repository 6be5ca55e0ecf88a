// Start-up, close handling and the open event against the fake shell.
#include <gtest/gtest.h>

#include "assistant/incoming.hpp"
#include "fixture.hpp"
#include "lib/app.hpp"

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
    EXPECT_TRUE(fake::state().moved.count("mascot"));
    EXPECT_FALSE(fake::desktop().menu.empty());

    fake::fresh();
    fake::desktop().tray_fails = true;
    ASSERT_TRUE(shell::create("mascot"));
    EXPECT_FALSE(app::setup());
}

TEST(App, ShortcutsFallBackWhenAltSpaceIsTaken) {
    using shortcuts::alt, shortcuts::shift;
    const shortcuts::Combo x{alt | shift, "x"}, space{alt, "space"}, shifted{alt | shift, "space"};
    struct Case {
        std::vector<shortcuts::Combo> taken, grabbed;
    } cases[] = {
        {{}, {x, space}},
        {{space}, {x, shifted}},
        {{x, space, shifted}, {}},
    };
    for (const auto& c : cases) {
        fake::fresh();
        fake::desktop().taken = c.taken;
        app::register_shortcuts();
        EXPECT_EQ(fake::desktop().grabbed, c.grabbed);
    }
}

TEST(App, ShortcutActsOnThePressOnly) {
    fake::fresh();
    fake::windows({"mascot", "quick"}, {"mascot"});
    app::register_shortcuts();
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
