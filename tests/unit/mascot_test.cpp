// Mascot placement, its move reports with the 15 ms rule, and pet_action.
#include "fixture.hpp"
#include "scratch.hpp"
#include "lib/window/mascot.hpp"

using commands::Caller;
using commands::json;

// Drives the mascot code against a fake desktop that records window calls, page scripts and
// timers, so nothing here waits for real time. A test starts with fake::fresh, declares its
// windows with fake::windows, acts through app:: functions or the pet_action command, then reads
// the record. Moves go through app::mascot_moved, which tells the page, takes the quick panel
// along and keeps the hint beside the star. The order matters: fresh comes before windows, and the
// move tests call attach_move_handler before they send moves.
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
        windows::PIN = false;
        app::reveal(c.centre);
        // The corner keeps 54 points free beside a mascot of 104. With the left panel, x = 60 +
        // 1220 - 104 - 54 = 1122 and y = 760 - 104 - 54 = 602. In the tiny work area the same sum
        // gives -48 and -38, so the position is held at its origin, 10,20.
        EXPECT_EQ(fake::logged_with("position mascot"),
                  *c.position ? std::vector<std::string>{c.position} : std::vector<std::string>{});
        // Centring is expected in both modes; the corner mode differs by its extra position call.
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
        // Windows named only in the first list exist but are hidden; a second list names those
        // that start visible. The chat window is therefore hidden until reveal falls back to it.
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
    // The last two numbers are the distances in points to the nearer vertical and horizontal edge,
    // negative when the mascot hangs over it. At x = 1200 the right gap is 1280 - 1200 - 104 =
    // -24, less than the 1200 on the left. At scale 2, x = 3 gives 3 / 2 = 1.5.
    for (const auto& c : cases) EXPECT_EQ(app::moved_script(c.x, c.y, c.t, c.screen), c.script);
    // A scale of 0 cannot turn pixels into points, so there is no script at all.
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
        // The inner find stops at the comma after x and the outer one at the comma after y, so a
        // is where the time begins.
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
    // Clearing the log does not clear the scripts, so this counts the four earlier reports and the
    // new one.
    EXPECT_EQ(fake::scripts_in("mascot").size(), 5u);
}

// The last move of a burst is handled once the interval has passed; one overtaken by a later
// handled move is not.
TEST(Mascot, TheLastDroppedMoveIsHandledLater) {
    struct Case {
        std::vector<std::pair<int, std::uint64_t>> moves;  // x, t
        std::vector<std::string> reported_x;
    };
    const Case cases[] = {
        {{{100, 16}, {110, 20}, {120, 25}}, {"100", "120"}},
        {{{100, 16}, {110, 20}, {130, 40}}, {"100", "130"}},
    };
    for (const Case& c : cases) {
        // Every case starts again at t = 16 although the one before ran to 25 or 40, so the setup
        // must also forget the last handled time, or the first move would be dropped.
        fake::fresh();
        fake::windows({"mascot", "quick"}, {"mascot", "quick"});
        app::attach_move_handler();
        for (auto [x, t] : c.moves) app::mascot_moved(x, 0, t);
        // Taking the timers out lets the test fire one by hand and then see whether that armed
        // another. Two dropped moves share one timer: in the first case it reports 120, the
        // latest, and never 110. In the second, the move at 40 is handled directly, so the timer
        // has nothing left to report.
        auto timers = std::exchange(fake::state().timers, {});
        ASSERT_EQ(timers.size(), 1u);
        // A move exactly 15 ms after the last handled one is still too soon, so the delay has to
        // be longer.
        EXPECT_GT(timers[0].first, 15u);
        timers[0].second();
        std::vector<std::string> xs;
        for (auto& s : fake::scripts_in("mascot")) {
            size_t a = s.find('(') + 1;
            xs.push_back(s.substr(a, s.find(',') - a));
        }
        EXPECT_EQ(xs, c.reported_x);
        EXPECT_EQ(fake::logged_with("position quick").size(), c.reported_x.size());
        EXPECT_TRUE(fake::state().timers.empty());
    }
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
        auto a = scratch::invoke("pet_action", json{{"action", c.action}}, c.caller);
        // Unknown actions and foreign callers get the same successful null as accepted ones, so
        // only the window state tells them apart. The three accepted actions also remove the
        // appearance window, while the refused rows leave it in place.
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.value, nullptr);
        EXPECT_EQ(fake::win("mascot").visible, c.mascot_visible);
        EXPECT_EQ(fake::win("quick").visible, c.quick_visible);
        EXPECT_EQ(shell::exists("appearance"), c.appearance_exists);
        EXPECT_EQ(fake::logged("start_drag mascot"), c.dragged);
    }
}

TEST(Mascot, TheHintStandsLevelWithTheStarOnTheSideWithRoom) {
    const shell::Screen plain{{0, 0, 1280, 800}, {50, 30, 1210, 730}, 1};
    const tip::Size size{190, 20};
    struct Case {
        const char* what;
        int x, y;
        shell::Screen screen;
        std::pair<int, int> at;
    } cases[] = {
        {"in the corner: no room on the right, so on the left", 1102, 602, plain, {1102 + 12 - 4 - 190, 602 + 52 - 10}},
        {"near the left edge: on the right", 60, 300, plain, {60 + 92 + 4, 300 + 52 - 10}},
        {"at scale 2 the star's margins double", 2600, 1200, fake::retina, {2600 + 24 - 8 - 190, 1200 + 104 - 10}},
        {"above the work area: kept inside it", 300, -60, plain, {300 + 96, 30}},
        {"no room on either side: the roomier one, inside the work area", 60, 300,
         {{0, 0, 300, 800}, {0, 0, 300, 800}, 1}, {110, 342}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The star is inset 12 points in the 104-point mascot and the hint keeps 4 points from it.
        // The insets scale, the hint's pixel size does not. In the last row the right side has 300
        // - 156 = 144 free and the left 68, both short of 190; the right wins and the hint is
        // pushed back to 300 - 190 = 110.
        EXPECT_EQ(app::tip_spot(c.x, c.y, c.screen, size), c.at);
    }
}

// The page asks for the hint beside the star and takes it down; the host keeps it beside the star
// as the mascot moves and takes it down with the mascot.
TEST(Mascot, TheHintPopupShowsFollowsAndHides) {
    const shell::Screen plain{{0, 0, 1280, 800}, {0, 0, 1280, 800}, 1};
    auto tip = [](const char* caller, json text) {
        json args{{"action", "tip"}};
        // A null leaves the key out, so the "no text" row tests a missing argument rather than a
        // null one.
        if (!text.is_null()) args["text"] = text;
        return scratch::invoke("pet_action", args, caller);
    };
    fake::fresh(plain);
    fake::windows({"mascot"}, {"mascot"});
    fake::win("mascot").rect = {1000, 600, 104, 104};
    app::attach_move_handler();
    auto a = tip("mascot", "Студия · правая кнопка мыши");
    EXPECT_EQ(a.value, true);
    auto& d = fake::desktop();
    EXPECT_EQ(d.tip_text, "Студия · правая кнопка мыши");
    EXPECT_TRUE(d.tip_shown);
    EXPECT_EQ(d.tip_at, std::make_pair(1000 + 12 - 4 - 190, 642));
    app::mascot_moved(40, 200, 100);
    // The side is chosen anew on each move: at x = 1000 the right side would end at 1286, past
    // 1280, but at x = 40 it fits.
    EXPECT_EQ(d.tip_at, std::make_pair(40 + 96, 242));
    // An empty text is the request to take the hint down, and it answers false because no hint is
    // showing.
    EXPECT_EQ(tip("mascot", "").value, false);
    EXPECT_FALSE(d.tip_shown);
    app::mascot_moved(500, 200, 200);
    EXPECT_FALSE(d.tip_shown) << "a hidden hint stays hidden when the mascot moves";

    EXPECT_EQ(tip("mascot", "Студия").value, true);
    app::put_away();
    EXPECT_FALSE(d.tip_shown) << "put away with the mascot";

    // A hint its page never took down goes after a while; a later one is not cut short by the
    // earlier one's timer.
    fake::state().timers.clear();
    // put_away hid the mascot, and a hidden mascot is refused a hint, so it is made visible again
    // first.
    fake::win("mascot").visible = true;
    EXPECT_EQ(tip("mascot", "Студия").value, true);
    EXPECT_EQ(tip("mascot", "Студия").value, true);
    auto timers = std::exchange(fake::state().timers, {});
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_GT(timers[0].first, 1700u);
    // Firing the older timer must do nothing, because the second request has replaced the hint it
    // was set for.
    timers[0].second();
    EXPECT_TRUE(d.tip_shown);
    timers[1].second();
    EXPECT_FALSE(d.tip_shown);

    struct Refused {
        const char* what;
        const char* caller;
        json text;
        // Rows that stop after the text get true for both, so each row breaks one condition only.
        bool mascot_visible = true, display = true;
    } refused[] = {
        {"from another window", "quick", "Студия"},
        {"mascot hidden", "mascot", "Студия", false},
        {"no display", "mascot", "Студия", true, false},
        {"no text", "mascot", nullptr},
        {"not a text", "mascot", 7},
        {"not UTF-8", "mascot", "\xff\xfe"},
        {"too long", "mascot", std::string(241, 'a')},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        fake::fresh(plain);
        fake::windows({"mascot"}, r.mascot_visible ? std::initializer_list<const char*>{"mascot"}
                                                   : std::initializer_list<const char*>{});
        fake::desktop().tip_display = r.display;
        auto answer = tip(r.caller, r.text);
        EXPECT_TRUE(answer.ok);
        // A refusal is a successful answer whose value is merely not true, so a caller has to look
        // at the value and not at ok.
        EXPECT_NE(answer.value, true);
        EXPECT_FALSE(fake::desktop().tip_shown);
    }
}
