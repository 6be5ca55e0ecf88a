// The studio: its size from the mascot's place, opening and re-placing, and panel_action.
#include "fixture.hpp"
#include "scratch.hpp"
#include "lib/window/studio.hpp"

using commands::Caller;
using commands::json;

// The mascot's place is in pixels and the result in points. At scale 2 it starts at 2564 / 2 =
// 1282 points, which leaves room for the full 820. In the middle case both sides have 588 points
// and the width is 20 less, 568. In the small case the wider side has 800 - 404 = 396 points, the
// expected width is 385, and the height is held to the work area's 460.
TEST(Studio, SizeFollowsTheRoomBesideTheMascot) {
    const shell::Screen wide{{0, 0, 2880, 1800}, {0, 0, 2880, 1610}, 2};     // 1440 × 805 points
    const shell::Screen middle{{0, 0, 1280, 800}, {0, 0, 1280, 760}, 1};
    const shell::Screen small{{0, 0, 800, 500}, {0, 0, 800, 460}, 1};
    struct Case {
        const char* what;
        std::optional<shell::Rect> mascot;
        std::optional<shell::Screen> screen;
        double width, height;
    } cases[] = {
        {"default corner of 1440 × 805 at scale 2", shell::Rect{2564, 1294, 208, 208}, wide, 820, 624},
        {"middle of a 1280-point work area", shell::Rect{588, 300, 104, 104}, middle, 568, 624},
        {"little room everywhere", shell::Rect{300, 100, 104, 104}, small, 385, 460},
        {"no mascot", std::nullopt, std::nullopt, 820, 624},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [w, h] = app::studio_size(c.mascot, c.screen);
        EXPECT_DOUBLE_EQ(w, c.width);
        EXPECT_DOUBLE_EQ(h, c.height);
    }
}

TEST(Studio, OpensBesideTheMascotAndIsReplacedWhenOpenAgain) {
    fake::fresh({{0, 0, 2880, 1800}, {0, 0, 2880, 1610}, 2});
    fake::windows({"mascot", "quick"}, {"mascot", "quick"});
    fake::win("mascot").rect = {2564, 1294, 208, 208};
    app::open_studio();
    EXPECT_FALSE(fake::win("quick").visible);
    // Sizes are logged in points and positions in pixels, so 820x624 covers 1640 × 1248 pixels on
    // this screen.
    EXPECT_TRUE(fake::logged("size appearance 820x624"));
    // 1640 × 1248 pixels to the mascot's left, moved up to stay inside the work area.
    EXPECT_EQ(fake::logged_with("position appearance"), std::vector<std::string>{"position appearance 900,362"});
    EXPECT_TRUE(fake::win("appearance").visible);
    EXPECT_TRUE(fake::win("appearance").focused);

    // Clearing the log makes the checks below judge the second opening alone.
    fake::state().log.clear();
    fake::win("appearance").rect = {900, 362, 1640, 1248};
    // With only 100 pixels to its left, the studio has to go right: 100 + 208 + 24 = 332. The top
    // edge stops at 0.
    fake::win("mascot").rect = {100, 100, 208, 208};
    app::open_studio();
    EXPECT_FALSE(fake::logged("create appearance"));
    EXPECT_EQ(fake::logged_with("position appearance"), std::vector<std::string>{"position appearance 332,0"});
}

TEST(Studio, WithoutAMascotOpensFullSizeAndCentred) {
    fake::fresh();
    fake::windows({"quick"});
    app::open_studio();
    EXPECT_TRUE(fake::logged("size appearance 820x624"));
    EXPECT_TRUE(fake::logged("center appearance"));
    EXPECT_TRUE(fake::logged_with("position appearance").empty());
    EXPECT_TRUE(fake::win("appearance").visible);
}

TEST(Studio, HiddenMascotIsRevealedFirst) {
    fake::fresh();
    // No window is listed as visible, so the mascot has to be shown and placed by open_studio
    // itself.
    fake::windows({"mascot", "quick"});
    app::open_studio();
    EXPECT_TRUE(fake::win("mascot").visible);
    EXPECT_TRUE(fake::logged("position mascot 2564,1344"));
}

// Refused actions still answer ok, so a refusal shows only in its effects: no script reaches the
// mascot, or the studio stays open. Both apply and close are obeyed from "appearance" and ignored
// from the other callers tried here.
TEST(Studio, PanelActions) {
    std::vector<json> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char* what;
        const char* caller;
        json args;
        std::vector<std::string> mascot_scripts;
        bool studio_remains;
    } cases[] = {
        {"nine values", "appearance", {{"action", "apply"}, {"values", nine}},
         {"window.applyOutfit?.([1, 2, 3, 4, 5, 6, 7, 8, 9])"}, true},
        {"eight values", "appearance", {{"action", "apply"}, {"values", json(std::vector<int>(8, 1))}}, {}, true},
        {"100 values", "appearance", {{"action", "apply"}, {"values", json(std::vector<int>(100, 1))}}, {}, true},
        {"no values", "appearance", {{"action", "apply"}}, {}, true},
        {"from the panel", "quick", {{"action", "apply"}, {"values", nine}}, {}, true},
        {"close", "appearance", {{"action", "close"}}, {}, false},
        {"close from the mascot", "mascot", {{"action", "close"}}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::fresh();
        fake::windows({"mascot", "appearance"});
        EXPECT_TRUE(scratch::invoke("panel_action", c.args, c.caller).ok);
        EXPECT_EQ(fake::scripts_in("mascot"), c.mascot_scripts);
        EXPECT_EQ(shell::exists("appearance"), c.studio_remains);
    }
    // The largest count tried that is accepted, next to the 100 refused above. The length is 99
    // one-digit values plus 98 separators of two characters, 295 more than the empty call.
    auto ninety_nine = app::outfit_script(std::vector<std::uint32_t>(99, 7));
    ASSERT_TRUE(ninety_nine);
    EXPECT_EQ(ninety_nine->size(), std::string("window.applyOutfit?.([])").size() + 99 + 98 * 2);
}
