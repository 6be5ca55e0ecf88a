// Quick panel: side placement, toggling, widget_action and drop_preview.
#include "fixture.hpp"
#include "scratch.hpp"
#include "timers.hpp"
#include "lib/window/quick.hpp"

using commands::Caller;
using commands::json;

TEST(Quick, OpensBesideTheMascotOrCentred) {
    // The bar is 438 × 68 points: 876 × 136 pixels at scale 2.
    struct Case {
        const char* what;
        shell::Rect mascot;
        bool mascot_visible;
        const char* placed;  // "" when centred
    } cases[] = {
        {"default corner: on the left, middles level", {2564, 1344, 208, 208}, true, "position quick 1664,1380"},
        {"40 points from the left edge: on the right", {80, 600, 208, 208}, true, "position quick 312,636"},
        {"near the top: kept inside the work area", {1400, 0, 208, 208}, true, "position quick 500,50"},
        {"mascot hidden: centred", {2564, 1344, 208, 208}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::fresh();
        fake::windows({"mascot", "quick", "appearance"});
        fake::win("mascot").rect = c.mascot;
        fake::win("mascot").visible = c.mascot_visible;
        app::quick(false);
        EXPECT_EQ(fake::logged_with("position quick"),
                  *c.placed ? std::vector<std::string>{c.placed} : std::vector<std::string>{});
        EXPECT_EQ(fake::logged("center quick"), !*c.placed);
        EXPECT_TRUE(fake::logged("size quick 438x68"));
        EXPECT_FALSE(shell::exists("appearance"));
        EXPECT_TRUE(fake::win("quick").visible);
        EXPECT_TRUE(fake::win("quick").focused);
        // a hidden star is offered back in the panel
        EXPECT_EQ(fake::scripts_in("quick"),
                  (std::vector<std::string>{"window.foldMini?.(true)",
                                            c.mascot_visible ? "window.starShown40?.(true)" : "window.starShown40?.(false)",
                                            "document.querySelector('#ask')?.focus()"}));
    }
}

TEST(Quick, GrowingNearTheBottomMovesThePanelUp) {
    fake::fresh();
    fake::windows({"mascot", "quick"}, {"mascot", "quick"});
    // Level middles would put the grown panel at 1500 + 104 - 410 = 1194, with its end at 2014,
    // well below the work area.
    fake::win("mascot").rect = {2564, 1500, 208, 208};
    // The window still reports the bar's size: the placement uses the size just asked for.
    fake::win("quick").rect = {0, 0, 876, 136};
    // Using the reported 136 pixels would give a position that leaves most of the grown panel off
    // the screen. The right one is 1660 - 820 = 840.
    app::widget_action(Caller{"quick", ""}, json{{"action", "grow"}});
    // 410 points = 820 pixels; the work area ends at 1660.
    EXPECT_EQ(fake::logged_with("position quick"), std::vector<std::string>{"position quick 1664,840"});
    EXPECT_TRUE(fake::logged("size quick 438x410"));
}

// Size signals may start as command bodies in another order than they came: an older one than
// the last obeyed is dropped. A later placement (the mascot moving) uses the size last asked
// for, even while the window system still reports the earlier size.
TEST(Quick, SizeSignalsKeepTheirOrderAndLaterPlacementsTheirSize) {
    fake::fresh();
    fake::windows({"mascot", "quick"}, {"mascot", "quick"});
    fake::win("mascot").rect = {2564, 1344, 208, 208};
    // The third member of `Caller` is the order in which the signals came.
    app::widget_action(Caller{"quick", "", 8}, json{{"action", "grow"}});
    app::widget_action(Caller{"quick", "", 7}, json{{"action", "fold"}});  // came first, started last
    // One entry: the late fold with number 7 left no trace.
    EXPECT_EQ(fake::logged_with("size quick"), std::vector<std::string>{"size quick 438x410"});
    // A higher number than the last obeyed, so this fold counts.
    app::widget_action(Caller{"quick", "", 9}, json{{"action", "fold"}});
    // Reading this stale height would place the bar at 1000 + 104 - 410 = 694.
    fake::win("quick").rect.height = 820;  // the fold not applied yet
    // Leaves just the placement that follows the move in the log.
    fake::state().log.clear();
    fake::win("mascot").rect.y = 1000;
    app::position_quick("quick");  // as the move handler does
    // Level with the mascot for the 136-pixel bar: 1000 + 104 - 68.
    EXPECT_EQ(fake::logged_with("position quick"), std::vector<std::string>{"position quick 1664,1036"});
}

// A visible panel without focus may lie behind other windows, so toggling brings it forward
// instead of closing it.
TEST(Quick, ToggleClosesOnlyAVisibleFocusedPanel) {
    struct Case {
        bool visible, focused, closed;
    } cases[] = {{true, true, true}, {true, false, false}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.visible) + std::to_string(c.focused));
        fake::fresh();
        fake::windows({"mascot", "quick"}, {"mascot"});
        fake::win("quick").visible = c.visible;
        fake::win("quick").focused = c.focused;
        app::quick(true);
        EXPECT_EQ(fake::win("quick").visible, !c.closed);
        EXPECT_EQ(fake::win("quick").focused, !c.closed);
        auto scripts = fake::scripts_in("quick");
        // Guards the index below.
        ASSERT_FALSE(scripts.empty());
        // Closing has to stop a running recording before anything else, and opening must not begin
        // with that script.
        EXPECT_EQ(scripts[0] == "window.stopRecording15?.()", c.closed);
    }
}

TEST(Quick, WidgetActions) {
    struct Case {
        const char* caller;
        const char* action;
        std::vector<std::string> log;          // entries that must be logged
        std::vector<std::string> mascot_scripts;
        bool quick_visible, main_visible;
    } cases[] = {
        {"quick", "menu", {"size quick 438x410"}, {}, true, false},
        {"quick", "fold", {"size quick 438x68"}, {}, true, false},
        {"quick", "full", {"show main", "focus main", "hide quick"}, {}, false, true},
        {"quick", "close", {"hide quick"}, {}, false, false},
        {"quick", "wake", {"show mascot", "show quick"}, {"window.pausePet?.(false);window.mood?.('listen')"}, true, false},
        {"quick", "remote57", {"show quick", "focus quick"}, {}, true, false},
        {"quick", "surprised", {}, {"window.mood?.('surprised')"}, true, false},
        {"quick", "sleep", {}, {}, true, false},  // not one of the panel's moods
        {"mascot", "happy", {}, {}, true, false},
        {"main", "close", {}, {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caller) + " " + c.action);
        fake::fresh();
        fake::windows({"mascot", "quick", "main"}, {"quick"});
        auto a = scratch::invoke("widget_action", json{{"action", c.action}}, c.caller);
        EXPECT_TRUE(a.ok);
        for (auto& e : c.log) EXPECT_TRUE(fake::logged(e)) << e;
        EXPECT_EQ(fake::scripts_in("mascot"), c.mascot_scripts);
        EXPECT_EQ(fake::win("quick").visible, c.quick_visible);
        EXPECT_EQ(fake::win("main").visible, c.main_visible);
        if (std::string(c.caller) != "quick") {
            std::lock_guard g(fake::state().lock);
            EXPECT_EQ(fake::state().log.size(), 3u);  // only the three creations
        }
    }
}

TEST(Quick, PinReachesAStudioCreatedWhileUnpinned) {
    fake::fresh();
    fake::windows({"mascot", "quick"});
    app::widget_action(Caller{"quick", ""}, json{{"action", "unpin"}});
    EXPECT_FALSE(windows::PIN);
    EXPECT_FALSE(fake::win("mascot").above);
    shell::create("appearance");
    app::widget_action(Caller{"quick", ""}, json{{"action", "pin"}});
    EXPECT_TRUE(windows::PIN);
    for (const char* l : {"mascot", "quick", "appearance"}) EXPECT_TRUE(fake::win(l).above) << l;
}

TEST(Quick, RearmLetsThePanelListenAgain650MillisecondsLater) {
    using std::chrono::milliseconds;
    fake::fresh();
    fake::windows({"quick"});
    // Must be in place before the action, so that the delayed call is caught and nothing really
    // waits.
    fake::Timers timers;
    app::widget_action(Caller{"quick", ""}, json{{"action", "rearm"}});
    EXPECT_EQ(timers.delays(), std::vector<milliseconds>{milliseconds(650)});
    // Still nothing: the script has to belong to the timer, not to the action.
    EXPECT_TRUE(fake::scripts_in("quick").empty());
    timers.fire();
    EXPECT_EQ(fake::scripts_in("quick"), std::vector<std::string>{"window.resumeListening?.()"});
}

// Equal room on both sides puts the window on the mascot's right; one pixel decides otherwise.
TEST(Quick, SidePlacementTieGoesRight) {
    // 704 pixels wide at scale 1: a 438-pixel panel fits on neither side unclamped.
    const shell::Screen narrow{{0, 0, 704, 600}, {0, 0, 704, 600}, 1};
    // The left room is the mascot's x and the right room is 704 - x - 104, so x 300 leaves 300 on
    // both sides. Even touching the mascot at 404 the panel would end at 842, so it is pushed back
    // to 704 - 438 = 266.
    struct Case {
        int mascot_x, left_room, right_room, x;
    } cases[] = {
        {300, 300, 300, 704 - 438},  // tie: right, clamped to the work area's right edge
        {299, 299, 301, 704 - 438},
        {301, 301, 299, 0},          // left, clamped to the left edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mascot_x);
        // Checks the table's own arithmetic, so a mistyped row stops here rather than blaming the
        // placement.
        ASSERT_EQ(704 - c.mascot_x - 104, c.right_room);
        auto [x, y] = app::side_place({c.mascot_x, 200, 104, 104}, narrow, 438, 68);
        EXPECT_EQ(x, c.x);
        // The middles are level: 200 + 52 - 34 = 218, well inside the screen.
        EXPECT_EQ(y, 200 + 52 - 34);
    }
}

TEST(Quick, DropPreviewCodes) {
    struct Case {
        const char* what;
        const char* caller;
        std::string data;
        bool quick_exists;
        json answer;  // null, or the failure code
        bool opened;
        const char* undelivered = nullptr;  // the window system's error for the panel's scripts
    } cases[] = {
        {"at the limit", "mascot", std::string(1500000, 'a'), true, nullptr, true},
        {"one byte over", "mascot", std::string(1500001, 'a'), true, "size", false},
        {"from the panel", "quick", "text", true, "size", false},
        {"no panel", "mascot", "text", false, "window", false},
        {"not UTF-8", "mascot", "\xff\xfe", true, "data", true},
        {"script not delivered", "mascot", "text", true, "preview", true, "web process gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::fresh();
        fake::windows({"mascot"}, {"mascot"});
        if (c.quick_exists) shell::create("quick");
        if (c.undelivered) fake::state().undeliverable["quick"] = c.undelivered;
        auto a = scratch::invoke("drop_preview", json{{"data", c.data}}, c.caller);
        EXPECT_EQ(a.ok, c.answer.is_null());
        EXPECT_EQ(scratch::said(a), c.answer);
        EXPECT_EQ(fake::win("quick").visible, c.opened);
        auto scripts = fake::scripts_in("quick");
        bool previewed = !scripts.empty() && scripts.back().rfind("window.previewDrop?.(", 0) == 0;
        EXPECT_EQ(previewed, c.answer.is_null());
    }
    fake::fresh();
    fake::windows({"mascot", "quick"});
    app::drop_preview(Caller{"mascot", ""}, json{{"data", "a\"b\\c\n</script>"}});
    EXPECT_EQ(fake::scripts_in("quick").back(), R"(window.previewDrop?.("a\"b\\c\n</script>"))");
}

// The clipboard for the text buttons: its first characters (code points, not bytes) and how many
// it holds in all; nothing readable is an empty text.
TEST(Quick, ClipboardTextIsCutByCharactersAndCounted) {
    struct Case {
        const char* what;
        std::optional<std::string> clipboard;
        double limit;
        const char* text;
        std::size_t length;
    } cases[] = {
        {"short", "Доброе утро", 11000, "Доброе утро", 11},
        {"cut by characters", "ёжик🙂ёж", 5, "ёжик🙂", 7},
        {"at the limit", "абв", 3, "абв", 3},
        {"no text form", std::nullopt, 11000, "", 0},
        {"not UTF-8", std::string("\xff\xfeab"), 11000, "", 0},
        {"a limit past the largest", std::string(200000, 'a'), 1e9, nullptr, 200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::fresh();
        fake::desktop().clipboard = c.clipboard;
        auto a = app::clipboard_text(Caller{"quick", ""}, json{{"limit", c.limit}});
        ASSERT_TRUE(a.ok);
        if (c.text) EXPECT_EQ(a.value["text"], c.text);
        else EXPECT_EQ(a.value["text"].get<std::string>().size(), 100000u);
        EXPECT_EQ(a.value["length"], c.length);
    }
}

// The label decides what hiding means: the studio is destroyed, the other two live on invisibly,
// and an unknown label is ignored.
TEST(Quick, HidePanelByLabel) {
    fake::fresh();
    fake::windows({"quick", "appearance", "main"}, {"quick", "appearance", "main"});
    app::hide_panel("quick");
    app::hide_panel("appearance");
    app::hide_panel("main");
    app::hide_panel("nowhere");
    EXPECT_FALSE(fake::win("quick").visible);
    // Exactly one script, so hiding the other windows sends the quick panel nothing.
    EXPECT_EQ(fake::scripts_in("quick"), std::vector<std::string>{"window.stopRecording15?.()"});
    EXPECT_FALSE(shell::exists("appearance"));
    EXPECT_TRUE(shell::exists("main"));
    EXPECT_FALSE(fake::win("main").visible);
}
