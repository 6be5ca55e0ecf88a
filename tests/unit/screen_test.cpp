// Screen steps against the fake shell and fake facilities: checks, BUSY, windows, the picture
// folder, the pointer journey with its aborts, the pulse, typing and the overlay's lifetime.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <regex>
#include <sys/stat.h>
#include <thread>

#include "fake_screen.hpp"
#include "fake_shell.hpp"
#include "scratch.hpp"
#include "screen/screen.hpp"

namespace fs = std::filesystem;
using commands::json;

namespace {

using seconds = std::chrono::duration<double>;

struct ScreenTest : ::testing::Test {
    fs::path tmp;
    void SetUp() override {
        fake::reset();
        fake::reset_screen();
        shell::create("mascot");
        shell::create("quick");
        shell::show("mascot");
        fake::state().log.clear();
        tmp = fs::temp_directory_path() / ("irta-unit-" + std::to_string(getpid()));
        fs::remove_all(tmp);
        fs::create_directories(tmp / "tmp");
        setenv("TMPDIR", (tmp / "tmp").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        fs::remove_all(tmp);
        screen::BUSY = false;
    }
    static commands::Answer step(std::string op, double x = 0.5, double y = 0.5, std::string text = "",
                                 std::string caller = "quick") {
        return scratch::invoke("visual_step", json{{"op", op}, {"x", x}, {"y", y}, {"text", text}}, caller,
                               "irta://localhost/quick.html");
    }
    static fake::Input& in() { return fake::screen().input; }
    static std::vector<fake::OverlayCall>& overlay() { return fake::screen().overlay; }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> r;
        for (auto& e : fs::directory_iterator(tmp / "tmp")) r.push_back(e.path().filename());
        return r;
    }
};

std::string error_of(const commands::Answer& a) { return a.ok ? "" : a.error; }

}  // namespace

// Each row spoils one thing in an otherwise valid step. The empty log, input records and grab list
// show that the check comes before any effect, and BUSY must be free after a refusal.
TEST_F(ScreenTest, RefusesABadStepBeforeAnythingHappens) {
    struct Case {
        const char* name;
        std::string caller, op;
        double x, y;
        std::string text;
    };
    // Coordinates are fractions of the display from 0 up to but not including 1, so exactly 1 is
    // refused. The text is checked whatever the operation. 241 letters "я" are one character over
    // the limit, ED A0 80 would encode the surrogate U+D800, and C0 AF is a two-byte form of "/",
    // which valid UTF-8 must write as one byte.
    const Case cases[] = {
        {"another window", "mascot", "capture", 0.5, 0.5, ""},
        {"unknown operation", "quick", "drag", 0.5, 0.5, ""},
        {"x at the right edge", "quick", "click", 1, 0.5, ""},
        {"y at the bottom edge", "quick", "click", 0.5, 1, ""},
        {"x left of the display", "quick", "click", -0.01, 0.5, ""},
        {"tab, even for a picture", "quick", "capture", 0.5, 0.5, "a\tb"},
        {"line feed", "quick", "type", 0.5, 0.5, "a\nb"},
        {"delete", "quick", "type", 0.5, 0.5, "a\x7f"},
        {"C1 control U+0080", "quick", "type", 0.5, 0.5, "\xC2\x80"},
        {"C1 control U+009F", "quick", "type", 0.5, 0.5, "\xC2\x9F"},
        {"241 characters", "quick", "type", 0.5, 0.5, [] { std::string s; for (int i = 0; i < 241; ++i) s += "я"; return s; }()},
        {"broken UTF-8", "quick", "type", 0.5, 0.5, "\xFF"},
        {"encoded surrogate", "quick", "type", 0.5, 0.5, "\xED\xA0\x80"},
        {"overlong slash", "quick", "type", 0.5, 0.5, "\xC0\xAF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing per row keeps a window touched in one row from failing the rows after it.
        fake::state().log.clear();
        auto a = step(c.op, c.x, c.y, c.text, c.caller);
        EXPECT_EQ(error_of(a), "Недопустимый шаг");
        EXPECT_TRUE(fake::state().log.empty()) << "a window was touched";
        EXPECT_TRUE(in().moves.empty() && in().typed.empty() && fake::screen().grab.paths.empty());
        EXPECT_FALSE(screen::BUSY);
    }
}

// The longest text has 239 + 1 = 240 characters but 241 UTF-16 units and 482 bytes, so it passes
// only if characters are counted. The other texts sit beside forbidden ranges: U+00A0 follows the
// last C1 control, "~" precedes delete, and F4 8F BF BF is U+10FFFF, the last code point.
TEST_F(ScreenTest, AcceptsTextsAtTheLimits) {
    std::string longest;
    for (int i = 0; i < 239; ++i) longest += "я";
    longest += "👋";  // one character, though two UTF-16 units and four bytes
    for (std::string text : {std::string(), longest, std::string("\xC2\xA0 ~ ё"), std::string("\xF4\x8F\xBF\xBF")}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(screen::step_text(text).has_value());
    }
    // The result holds one element per character: 6 + 1 + 1 + 3 + 1 + 1 = 13, with the emoji
    // counted once.
    EXPECT_EQ(screen::step_text("Привет, мир 👋")->size(), 13u);
}

TEST_F(ScreenTest, HidesTheWindowsForTheStepAndShowsThemAgain) {
    struct Case {
        const char* name;
        bool mascot_exists, mascot_visible;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"mascot visible", true, true, {"hide mascot", "hide quick", "show mascot", "show quick"}},
        {"mascot hidden", true, false, {"hide quick", "show quick"}},
        {"no mascot", false, false, {"hide quick", "show quick"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.mascot_exists) shell::destroy("mascot");
        else if (!c.mascot_visible) shell::hide("mascot");
        fake::state().log.clear();
        auto began = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point taken;
        fake::screen().grab.during = [&](const std::string&) { taken = std::chrono::steady_clock::now(); };
        auto a = step("capture", 0, 0.999);
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.value, "/9j/2Q==");
        EXPECT_GE(seconds(taken - began).count(), 0.33) << "the picture came before the windows were gone";
        EXPECT_EQ(fake::state().log, c.log);
        EXPECT_EQ(shell::visible("mascot"), c.mascot_visible);
        EXPECT_FALSE(screen::BUSY);
        shell::create("mascot");
        shell::show("mascot");
    }
}

TEST_F(ScreenTest, ACaptureHandsTheKeyboardBackToThePanelThatHadItAStepDoesNot) {
    struct Case {
        const char* name;
        std::string op;
        bool had_keys, focused_after;
    };
    const Case cases[] = {
        {"capture, panel had the keyboard", "capture", true, true},
        {"capture, another window had it", "capture", false, false},
        {"click, panel had the keyboard", "click", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell::show("quick");
        if (c.had_keys) shell::focus("quick");
        ASSERT_TRUE(step(c.op, 0.5, 0.5).ok);
        EXPECT_EQ(shell::keyboard_focused("quick"), c.focused_after);
        shell::hide("quick");
    }
}

// Two promises hold the first step inside its grab: inside reports that it got there, and release
// lets it go on. In between, BUSY is certainly taken, without relying on sleeps.
TEST_F(ScreenTest, ASecondStepFailsAtOnceAndTouchesNoWindow) {
    std::promise<void> inside, release;
    auto released = release.get_future().share();
    fake::screen().grab.during = [&](const std::string&) {
        inside.set_value();
        released.wait();
    };
    auto first = std::async(std::launch::async, [] { return step("capture"); });
    inside.get_future().wait();
    // Copied after the first step has reached its grab, so its own hiding of windows is already in
    // the log and a later difference must come from the second step.
    auto log_before = fake::state().log;
    auto began = std::chrono::steady_clock::now();
    auto second = step("click", 0.2, 0.2);
    // The limit is below the 0.33 s that a step spends before its picture, so a second step that
    // hid the windows or queued behind the first would not fit.
    EXPECT_LT(seconds(std::chrono::steady_clock::now() - began).count(), 0.2);
    EXPECT_EQ(error_of(second), "Дождись завершения шага");
    EXPECT_EQ(fake::state().log, log_before);
    EXPECT_TRUE(in().moves.empty());
    // Has to come before first.get(), which would otherwise wait forever. For the same reason the
    // checks above are EXPECT: an early return would destroy the future from std::async, and that
    // destructor waits for the blocked step.
    release.set_value();
    EXPECT_TRUE(first.get().ok);
    EXPECT_FALSE(screen::BUSY);
    // The target is (96, 97) in points, close to the fake pointer's start at (100, 100), so this
    // extra journey is short.
    EXPECT_TRUE(step("up", 0.05, 0.09).ok) << "BUSY was not cleared";
}

// An exception thrown in the middle of the grab must become an ordinary error answer, and it must
// still pass the cleanup: the folder removed, both windows shown again and BUSY released.
TEST_F(ScreenTest, AFailedWorkerStillRestoresEverything) {
    fake::screen().grab.during = [](const std::string&) { throw std::runtime_error("worker died"); };
    auto a = step("capture");
    EXPECT_EQ(error_of(a), "Сбой управления экраном");
    EXPECT_EQ(fake::state().log, (std::vector<std::string>{"hide mascot", "hide quick", "show mascot", "show quick"}));
    EXPECT_FALSE(screen::BUSY);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ScreenTest, CaptureJudgesThePictureAndLeavesNoFolder) {
    struct Case {
        const char* name;
        bool succeed, write;
        std::string bytes;
        std::string error;  // empty: success
        std::size_t b64_size;
    };
    std::string largest(12'000'000, 'x');
    largest[0] = '\xFF', largest[1] = '\xD8';
    const Case cases[] = {
        {"picture refused", false, true, "\xFF\xD8", "Разреши запись экрана для Ирты в настройках конфиденциальности macOS.", 0},
        {"no file written", true, false, "", "Снимок недоступен", 0},
        {"empty file", true, true, "", "Проверь доступ к экрану.", 0},
        {"one byte", true, true, "\xFF", "Проверь доступ к экрану.", 0},
        {"smallest JPEG start", true, true, "\xFF\xD8", "", 4},
        {"PNG", true, true, "\x89PNG\r\n\x1A\n", "Проверь доступ к экрану.", 0},
        {"largest allowed", true, true, largest, "", 16'000'000},
        {"one byte too large", true, true, largest + "x", "Проверь доступ к экрану.", 0},
    };
    const std::regex name("irta-screen-" + std::to_string(getpid()) + "-[0-9]{10,}");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset_screen();
        auto& g = fake::screen().grab;
        g.succeed = c.succeed, g.write = c.write, g.bytes = c.bytes;
        g.during = [&](const std::string& path) {
            fs::path p(path);
            EXPECT_EQ(p.filename(), "screen.jpg");
            EXPECT_EQ(p.parent_path().parent_path(), tmp / "tmp");
            EXPECT_TRUE(std::regex_match(p.parent_path().filename().string(), name)) << p;
            struct stat st{};
            ASSERT_EQ(stat(p.parent_path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        };
        auto a = screen::capture();
        EXPECT_EQ(fake::screen().grab.paths.size(), 1u);
        if (c.error.empty()) {
            ASSERT_TRUE(a.ok) << a.error;
            EXPECT_EQ(a.value.get<std::string>().size(), c.b64_size);
        } else {
            EXPECT_EQ(error_of(a), c.error);
        }
        EXPECT_TRUE(leftovers().empty()) << "capture folder left behind";
    }
}

// With TMPDIR naming a missing folder the capture gives up before it asks for a picture.
TEST_F(ScreenTest, CaptureWithoutATemporaryFolder) {
    setenv("TMPDIR", (tmp / "missing").c_str(), 1);
    EXPECT_EQ(error_of(screen::capture()), "Нет временной папки");
    EXPECT_TRUE(fake::screen().grab.paths.empty());
}

// Permission is checked first for pointer and keyboard operations alike. Without it the pointer is
// not even read and no overlay appears, yet each attempt asks the system again, hence two
// requests.
TEST_F(ScreenTest, WithoutInputPermissionNothingIsPosted) {
    in().permitted = false;
    for (const char* op : {"click", "type"}) {
        auto a = screen::action(op, "ok", 0.5, 0.5);
        EXPECT_EQ(error_of(a), "Разреши Ирте «Универсальный доступ» в настройках macOS.");
    }
    EXPECT_EQ(in().permission_requests, 2);
    EXPECT_TRUE(in().moves.empty() && in().typed.empty() && overlay().empty() && in().reads == 0);
}

// A keys_before_failure of -1 means the keyboard keeps working; 3 lets "abc" through and fails on
// "d". Characters already sent stay sent.
TEST_F(ScreenTest, TypingSendsEveryCharacterInOrder) {
    struct Case {
        const char* name;
        std::string text;
        int keys_before_failure;
        std::u32string typed;
        std::string error;
    };
    const Case cases[] = {
        {"Cyrillic, space, comma, emoji", "Привет, мир 👋", -1, U"Привет, мир 👋", ""},
        {"keyboard gives out", "abcdef", 3, U"abc", "Нет доступа к вводу"},
        {"nothing to type", "", -1, U"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset_screen();
        in().keys_before_failure = c.keys_before_failure;
        auto a = screen::action("type", c.text, 0.5, 0.5);
        EXPECT_EQ(error_of(a), c.error);
        if (a.ok) {
            EXPECT_EQ(a.value, "");
        }
        EXPECT_EQ(in().typed, c.typed);
        // Typing is ended exactly once, also after a failure halfway and for an empty text.
        EXPECT_EQ(in().typing_ends, 1) << "borrowed keys not given back";
        EXPECT_TRUE(in().moves.empty() && overlay().empty());
    }
}

// Each row disturbs one short journey and names the error, the acts posted and whether the overlay
// appeared. An aborted journey must post no act and must still take its overlay away.
TEST_F(ScreenTest, JourneyOutcomes) {
    struct Case {
        const char* name;
        std::string op;
        std::function<void(fake::Input&)> setup;
        std::string error;
        std::vector<std::string> acts;
        bool overlay_shown = true;
    };
    // On the 1920 × 1080 fake display the fractions 0.25 and 0.5 give the target 480,540. A nudge
    // of 8,8 is tolerated and 9,9 cancels, so the limit lies between about 11.3 and 12.7 points. A
    // drift of 3 gets a different error, because the check just before the press is stricter than
    // the one on the way.
    const Case cases[] = {
        {"click", "click", [](fake::Input&) {}, "", {"click 480,540"}},
        {"scroll up", "up", [](fake::Input&) {}, "", {"scroll 5"}},
        {"scroll down", "down", [](fake::Input&) {}, "", {"scroll -5"}},
        {"user nudges the mouse", "click", [](fake::Input& i) { i.bump_after_moves = 3, i.bump = {9, 9}; },
         "Движение отменено", {}},
        {"a tremor under the limit", "click", [](fake::Input& i) { i.bump_after_moves = 3, i.bump = {8, 8}; }, "",
         {"click 480,540"}},
        {"user holds Esc", "click", [](fake::Input& i) { i.escape_after_moves = 2; }, "Движение отменено", {}},
        {"pointer lands beside the target", "click", [](fake::Input& i) { i.drift = {3, 0}; }, "Нажатие отменено", {}},
        {"pointer never readable", "click", [](fake::Input& i) { i.reads_before_failure = 0; }, "Не вижу курсор", {},
         false},
        {"pointer lost on the way", "click", [](fake::Input& i) { i.reads_before_failure = 4; }, "Не вижу курсор", {}},
        {"move refused", "click", [](fake::Input& i) { i.move_fails = true; }, "Событие недоступно", {}},
        {"click refused", "click", [](fake::Input& i) { i.act_fails = true; }, "Событие недоступно", {}},
        {"scroll refused", "down", [](fake::Input& i) { i.act_fails = true; }, "Событие недоступно", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset_screen();
        in().pointer = {460, 520};  // a short way keeps the table quick
        c.setup(in());
        auto a = screen::action(c.op, "", 0.25, 0.5);
        EXPECT_EQ(error_of(a), c.error);
        EXPECT_EQ(in().acts, c.acts);
        // When the very first read of the pointer fails there is no starting place, so the overlay
        // is not opened and there is nothing to hide.
        if (!c.overlay_shown) {
            EXPECT_TRUE(overlay().empty());
            continue;
        }
        // At least one call that shows the overlay and one that hides it; front() and back() below
        // rely on this.
        ASSERT_GE(overlay().size(), 2u);
        auto& first = overlay().front();
        EXPECT_TRUE(first.image && first.scale == 1 && first.x == 460 && first.y == 520 && first.height == 1080);
        EXPECT_EQ(overlay().back().scale, 0) << "overlay left on screen";
        // The image is handed over once, with the first call; the later ones change just place and
        // scale.
        for (std::size_t i = 1; i < overlay().size(); ++i) EXPECT_FALSE(overlay()[i].image);
    }
}

TEST_F(ScreenTest, TheJourneyBulgesAndEndsWithAPulseOnTheTarget) {
    ASSERT_TRUE(screen::action("click", "", 0.25, 0.5).ok);
    // From (100,100) to (480,540): the farthest frame lies about 11 % of the way's length to
    // the side of (-dy, dx), i.e. down and to the left of the straight line.
    const double dx = 380, dy = 440, length = std::hypot(dx, dy);
    double farthest = 0;
    for (auto& m : in().moves) {
        // The signed distance of a frame from the straight line: its offset from the start,
        // projected on the unit vector (-dy, dx) / length. Here length is about 581, so 11 % is
        // about 64 points.
        double side = ((m.x - 100) * -dy + (m.y - 100) * dx) / length;
        // Sizes are compared without the sign but stored with it, so a bulge to the wrong side
        // comes out negative and fails the check below.
        if (std::abs(side) > std::abs(farthest)) farthest = side;
    }
    EXPECT_NEAR(farthest / length, 0.11, 0.01);
    EXPECT_NEAR(in().moves.back().x, 480, 0.5);
    EXPECT_NEAR(in().moves.back().y, 540, 0.5);

    auto& calls = overlay();
    // 17 pulse frames, the hiding call and at least one frame before them.
    ASSERT_GE(calls.size(), 19u);
    // One cosine wave in 16 steps, 0.9 + 0.1 · cos(π · i / 8): 1 at i = 0, 0.9 at i = 4, 0.8 at i
    // = 8 and back to 1 at i = 16.
    const std::vector<double> want = {1, 0.9924, 0.9707, 0.9383, 0.9, 0.8617, 0.8293, 0.8076, 0.8,
                                      0.8076, 0.8293, 0.8617, 0.9, 0.9383, 0.9707, 0.9924, 1};
    for (int i = 0; i < 17; ++i) {
        // The last call hides the overlay, so the pulse fills the places from size - 18 to size -
        // 2.
        auto& p = calls[calls.size() - 18 + i];
        SCOPED_TRACE(i);
        EXPECT_NEAR(p.scale, want[i], 1e-4);
        EXPECT_NEAR(p.x, 480, 1e-9);
        EXPECT_NEAR(p.y, 540, 1e-9);
    }
}

TEST_F(ScreenTest, EscDuringThePulseEndsItButTheStepSucceeds) {
    in().escape_after_act = true;
    in().pointer = {470, 530};
    auto a = screen::action("click", "", 0.25, 0.5);
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_EQ(in().acts, std::vector<std::string>{"click 480,540"});
    auto& calls = overlay();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().scale, 0);
    for (auto& c : calls) EXPECT_TRUE(c.scale == 1 || c.scale == 0) << "pulse went on with Esc held";
}

TEST_F(ScreenTest, JourneysTakeTheirTimeEvenWhenShort) {
    struct Case {
        double from_x, from_y, least;
    };
    // The target is (480, 540); 1200 points away takes 1200 / 1750 + 0.27 s.
    for (auto c : {Case{480, 540, 0.27}, Case{1680, 540, 0.9557}}) {
        fake::reset_screen();
        in().pointer = {c.from_x, c.from_y};
        auto began = std::chrono::steady_clock::now();
        auto a = screen::action("click", "", 0.25, 0.5);
        double took = seconds(std::chrono::steady_clock::now() - began).count();
        EXPECT_TRUE(a.ok) << a.error;
        EXPECT_EQ(in().acts, std::vector<std::string>{"click 480,540"});
        EXPECT_GE(took, c.least);
    }
    EXPECT_DOUBLE_EQ(screen::journey_seconds(1242.5), 0.98);
    EXPECT_DOUBLE_EQ(screen::journey_seconds(5000), 0.98);
}

TEST_F(ScreenTest, PointsArePixelsOverTheScale) {
    fake::state().primary = {{0, 0, 3840, 2160}, {0, 0, 3840, 2160}, 2};
    in().width = 3840, in().height = 2160, in().pointer = {900, 1000};
    auto a = screen::action("click", "", 0.25, 0.5);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(in().acts, std::vector<std::string>{"click 960,1080"});
    auto& first = overlay().front();
    EXPECT_TRUE(first.x == 450 && first.y == 500 && first.height == 1080);
    auto& pulse = overlay()[overlay().size() - 2];
    EXPECT_TRUE(pulse.x == 480 && pulse.y == 540);
}

TEST_F(ScreenTest, AJourneyAlongTheScreenEdgeIsNotMistakenForTheUser) {
    // A bulge below the bottom edge would be clamped there and read back as a touch.
    in().pointer = {10, 1075};
    auto a = screen::action("click", "", 0.99, 0.995);
    EXPECT_TRUE(a.ok) << a.error;
    for (auto& m : in().moves) ASSERT_LE(m.y, 1079.5);
}
