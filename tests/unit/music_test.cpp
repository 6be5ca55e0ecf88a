// music74 answers a plain boolean in every case: other windows get false without a probe,
// and a desktop without a session bus is "not playing", never an error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lib/music.hpp"

TEST(Music, AnswersFalseRatherThanFailing) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string keep = saved ? saved : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/irta-test-bus", 1);
    for (const char* label : {"mascot", "quick", "main", "appearance"}) {
        SCOPED_TRACE(label);
        auto a = music::music74({label, ""}, commands::json::object());
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.value, false);
    }
    if (saved) setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
