// The chat window: showing it, its boot check and the appearance-mode title signal.
#include "fixture.hpp"
#include "timers.hpp"
#include "lib/window/chat.hpp"
#include "lib/helpers/config.hpp"

// Runs twice, once with the window still visible when the delayed check fires and once with it
// hidden. Showing the chat puts the reveal script into the page at once; the boot script follows
// only if the window is visible at that later moment.
TEST(Chat, ShowsFocusesAndChecksTheBootOnceEightSecondsLater) {
    using std::chrono::milliseconds;
    for (bool still_visible : {true, false}) {
        SCOPED_TRACE(still_visible);
        fake::fresh();
        fake::windows({"main"});
        // Must exist before app::chat(), so that the delay is recorded here and the test can fire
        // it by hand instead of waiting eight seconds.
        fake::Timers timers;
        app::chat();
        EXPECT_TRUE(fake::win("main").visible);
        EXPECT_TRUE(fake::win("main").focused);
        EXPECT_EQ(fake::scripts_in("main"), std::vector<std::string>{"window.irtaReveal15?.()"});
        EXPECT_EQ(timers.delays(), std::vector<milliseconds>{milliseconds(8000)});
        // Changed after scheduling and before firing: this proves visibility is read when the
        // timer fires, not when the chat is opened.
        fake::win("main").visible = still_visible;
        timers.fire();
        std::vector<std::string> want{"window.irtaReveal15?.()"};
        if (still_visible) want.push_back(app::boot_script);
        EXPECT_EQ(fake::scripts_in("main"), want);
    }
}

TEST(Chat, TitleSignalSwitchesTheLookOfTheThreeWindows) {
    const std::string local = "irta://localhost/client/app.html";
    const std::string cloud = config::service_origin() + "/app.html";
    struct Case {
        const char* what;
        const char* label;
        std::string title, address;
        bool applied, glass;
    } cases[] = {
        {"glass from the local client", "main", "Ирта AI · glass", local, true, true},
        {"standard from the service page", "main", "Ирта AI · standard", cloud, true, false},
        {"http form of the local client", "main", "Ирта AI · glass", "http://irta.localhost/client/app.html", true, true},
        {"another page of the service", "main", "Ирта AI · glass", config::service_origin() + "/home.html", false, false},
        {"a foreign page", "main", "Ирта AI · glass", "https://example.com/app.html", false, false},
        {"another title", "main", "Ирта AI · Glass", local, false, false},
        {"another window", "quick", "Ирта AI · glass", local, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::fresh();
        fake::windows({"main", "quick", "appearance"});
        fake::win("main").address = c.address;
        // Both windows get the same address, so in the "another window" case the label alone can
        // cause the refusal.
        fake::win("quick").address = c.address;
        // A marker that differs from both results: the standard look clears the effect to "", so
        // an empty start could not show that a window was left alone.
        for (const char* l : {"main", "quick", "appearance"}) fake::win(l).effect = "before";
        app::title_changed(c.label, c.title);
        if (!c.applied) {
            for (const char* l : {"main", "quick", "appearance"}) {
                EXPECT_EQ(fake::win(l).effect, "before") << l;
                EXPECT_TRUE(fake::scripts_in(l).empty()) << l;
            }
            continue;
        }
        EXPECT_EQ(fake::scripts_in("main"), std::vector<std::string>{"document.title='Ирта AI — Чат'"});
        // Glass stores "mono" and standard stores "color", under both keys in one chained
        // assignment. The main window gets only the title reset.
        const std::string style = std::string("localStorage.macStyle15=localStorage.interface8='") +
                                  (c.glass ? "mono" : "color") + "';window.applyTheme?.()";
        for (const char* l : {"quick", "appearance"}) EXPECT_EQ(fake::scripts_in(l), std::vector<std::string>{style});
        struct Look {
            const char* label;
            double radius;
        } looks[] = {{"main", 12}, {"quick", 32}, {"appearance", 12}};
        for (const auto& look : looks) {
            // Standard means no effect and radius 0 in each window, whatever radius its glass look
            // has.
            EXPECT_EQ(fake::win(look.label).effect, c.glass ? "liquid-glass-regular" : "") << look.label;
            EXPECT_EQ(fake::win(look.label).radius, c.glass ? look.radius : 0) << look.label;
        }
    }
}
