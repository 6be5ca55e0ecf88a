// local_goal: who may hand a goal to the quick panel, its size limit and its delivery.
#include "fixture.hpp"
#include "scratch.hpp"
#include "lib/helpers/config.hpp"
#include "lib/window/local_goal.hpp"

using commands::Caller;
using commands::json;

// Sends goals through app::local_goal as different callers and checks its answer together with
// what reached the quick panel. Every case starts on a fresh fake desktop, and cyrillic() builds
// goals of an exact byte length, because the limit counts bytes and not letters. A goal has
// arrived when the panel's last script is a window.offer57 call holding it as a string literal.
static std::string cyrillic(size_t bytes) {  // "я" is two bytes; an odd count ends in "a"
    std::string s;
    while (s.size() + 2 <= bytes) s += "я";
    if (s.size() < bytes) s += "a";
    return s;
}

TEST(LocalGoal, AcceptedOnlyFromTheLocalChatWithinTheLimit) {
    const std::string local = "irta://localhost/client/app.html";
    struct Case {
        const char* what;
        Caller caller;
        std::string goal;
        bool quick_exists;
        json answer;  // null on success, else the error
        const char* undelivered = nullptr;  // the window system's error for the panel's scripts
    } cases[] = {
        {"2400 bytes", {"main", local}, cyrillic(2400), true, nullptr},
        {"2401 bytes", {"main", local}, cyrillic(2401), true, "Недоступно"},
        {"the service page", {"main", config::service_origin() + "/app.html"}, "goal", true, "Недоступно"},
        {"another window", {"quick", local}, "goal", true, "Недоступно"},
        {"no panel", {"main", local}, "goal", false, "Нет мини-чата"},
        {"script not delivered", {"main", local}, "goal", true, "web process gone", "web process gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::fresh();
        fake::windows({"mascot", "main"}, {"mascot", "main"});
        if (c.quick_exists) shell::create("quick");
        if (c.undelivered) fake::state().undeliverable["quick"] = c.undelivered;
        auto a = scratch::invoke("local_goal", json{{"goal", c.goal}}, c.caller.label, c.caller.address);
        EXPECT_EQ(a.ok, c.answer.is_null());
        EXPECT_EQ(scratch::said(a), c.answer);
        EXPECT_EQ(fake::win("quick").visible, c.answer.is_null() || c.undelivered);
        auto scripts = fake::scripts_in("quick");
        EXPECT_EQ(!scripts.empty() && scripts.back() == "window.offer57?.(\"" + c.goal + "\")", c.answer.is_null());
    }
}

TEST(LocalGoal, TextArrivesAsOneStringLiteral) {
    fake::fresh();
    fake::windows({"main", "quick"});
    auto a = app::local_goal(Caller{"main", "irta://localhost/client/app.html"},
                             json{{"goal", "открой \"файл\"\\путь\nи ');alert(1)//"}});
    ASSERT_TRUE(a.ok);
    // In this raw string the backslashes are real characters: the goal's double quotes, backslash
    // and newline arrive escaped, while the single quote and the Cyrillic letters pass unchanged.
    EXPECT_EQ(fake::scripts_in("quick").back(), R"(window.offer57?.("открой \"файл\"\\путь\nи ');alert(1)//"))");
}
