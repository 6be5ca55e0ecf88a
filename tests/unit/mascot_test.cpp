// Mascot placement, its move reports with the 15 ms rule, and pet_action.
#include "fixture.hpp"
#include "lib/mascot.hpp"

using commands::Caller;
using commands::json;

TEST(Mascot, RevealPlacesAtTheWorkAreaCornerOrCentre) {
    struct Case {
        const char* what;
        shell::Screen screen;
        bool centre;
        const char* position;  // "" when only centred
    } cases[] = {
        {"menu bar and dock at scale 2", fake::retina, false, "position mascot 2564,1344"},
        {"work area offset by a left panel", {{0, 0, 1280, 800}, {60, 0, 1220, 760}, 1}, false,
         "position mascot 1122,602"},
        {"work area smaller than the margin", {{0, 0, 100, 100}, {10, 20, 100, 100}, 1}, false,
         "position mascot 10,20"},
        {"centre placement", fake::retina, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::fresh(c.screen);
        fake::windows({"mascot"});
        app::PIN = false;
        app::reveal(c.centre);
        EXPECT_EQ(fake::logged_with("position mascot"),
                  *c.position ? std::vector<std::string>{c.position} : std::vector<std::string>{});
        EXPECT_TRUE(fake::logged("center mascot"));
        EXPECT_TRUE(fake::win("mascot").visible);
        EXPECT_TRUE(fake::win("mascot").sticky);
        EXPECT_FALSE(fake::win("mascot").above);  // follows PIN
        EXPECT_EQ(fake::scripts_in("mascot"),
                  std::vector<std::string>{"window.pausePet?.(false);window.resetMotion?.()"});
    }
}

// A mascot the window system will not show leaves the user the chat window instead.
TEST(Mascot, RevealFallsBackToTheChatWhenTheMascotStaysHidden) {
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        fake::fresh();
        fake::windows({"mascot", "main"});
        fake::win("mascot").stays_hidden = hidden;
        app::reveal(false);
        EXPECT_EQ(fake::win("main").visible, hidden);
        EXPECT_EQ(fake::scripts_in("main"), hidden ? std::vector<std::string>{"window.irtaReveal15?.()"}
                                                   : std::vector<std::string>{});
        EXPECT_EQ(fake::logged("bring_to_front mascot"), !hidden);
    }
}

TEST(Mascot, MoveScriptCarriesIntegersAndShortestDecimals) {
    const shell::Screen plain{{0, 0, 1280, 800}, {0, 0, 1280, 800}, 1};
    struct Case {
        int x, y;
        std::uint64_t t;
        shell::Screen screen;
        const char* script;
    } cases[] = {
        {2564, 1344, 40, fake::retina, "window.petMoved?.(2564,1344,40,2,54,54)"},
        {0, 300, 17, plain, "window.petMoved?.(0,300,17,1,0,300)"},
        {1200, -30, 99, plain, "window.petMoved?.(1200,-30,99,1,-24,-30)"},      // off the right and top
        {3, 1345, 16, fake::retina, "window.petMoved?.(3,1345,16,2,1.5,53.5)"},  // half points
    };
    for (const auto& c : cases) EXPECT_EQ(app::moved_script(c.x, c.y, c.t, c.screen), c.script);
    EXPECT_EQ(app::moved_script(1, 1, 20, {{}, {0, 0, 100, 100}, 0}), std::nullopt);
}

TEST(Mascot, MovesAreHandledAtMostOncePer15Milliseconds) {
    fake::fresh();
    fake::windows({"mascot", "quick"}, {"mascot", "quick"});
    fake::win("mascot").rect = {2564, 1344, 208, 208};
    app::attach_move_handler();
    ASSERT_TRUE(fake::state().moved.count("mascot"));
    // t: 15 ms after the start is still too soon; 16 is handled, then 31 (15 later) is dropped.
    for (std::uint64_t t : {15, 16, 31, 32, 40, 48, 100}) app::mascot_moved(2564, 1344, t);
    std::vector<std::string> times;
    for (auto& s : fake::scripts_in("mascot")) {  // the third argument
        size_t a = s.find(',', s.find(',') + 1) + 1;
        times.push_back(s.substr(a, s.find(',', a) - a));
    }
    EXPECT_EQ(times, (std::vector<std::string>{"16", "32", "48", "100"}));
    EXPECT_EQ(fake::logged_with("position quick").size(), 4u);

    // A hidden panel is not moved along; the page still hears of the move.
    fake::win("quick").visible = false;
    fake::state().log.clear();
    app::mascot_moved(2564, 1344, 200);
    EXPECT_TRUE(fake::logged_with("position quick").empty());
    EXPECT_EQ(fake::scripts_in("mascot").size(), 5u);
}

TEST(Mascot, PetActionActsOnlyForTheMascot) {
    struct Case {
        const char* caller;
        const char* action;
        bool mascot_visible, quick_visible, appearance_exists, dragged;
    } cases[] = {
        {"mascot", "open", true, true, false, false},
        {"mascot", "drag", true, false, false, true},
        {"mascot", "hide", false, false, false, false},
        {"mascot", "dance", true, false, true, false},
        {"quick", "drag", true, false, true, false},
        {"quick", "hide", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caller) + " " + c.action);
        fake::fresh();
        fake::windows({"mascot", "quick", "appearance"}, {"mascot"});
        auto a = app::pet_action(Caller{c.caller, ""}, json{{"action", c.action}});
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.value, nullptr);
        EXPECT_EQ(fake::win("mascot").visible, c.mascot_visible);
        EXPECT_EQ(fake::win("quick").visible, c.quick_visible);
        EXPECT_EQ(shell::exists("appearance"), c.appearance_exists);
        EXPECT_EQ(fake::logged("start_drag mascot"), c.dragged);
    }
}
