// music74 answers a plain boolean in every case: other windows get false without a probe,
// and a desktop without a session bus is "not playing", never an error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <string>

#include "lib/window/music.hpp"
#include "scratch.hpp"

TEST(Music, AnswersFalseRatherThanFailing) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string keep = saved ? saved : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/irta-test-bus", 1);
    for (const char* label : {"mascot", "quick", "main", "appearance"}) {
        SCOPED_TRACE(label);
        auto a = scratch::invoke("music74", commands::json::object(), label);
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.value, false);
    }
    if (saved) setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// GLib would start a bus for a process that names none, running dbus-launch from PATH; the
// probe must not (the stand-in here only leaves a mark that it ran).
TEST(Music, NoSessionBusIsNeverStartedForTheQuestion) {
    scratch::Folder dir;
    const std::string mark = dir.path("launched");
    dir.write("bin/dbus-launch", "#!/bin/sh\ntouch '" + mark + "'\nexit 1\n");
    ::chmod(dir.path("bin/dbus-launch").c_str(), 0755);
    const char* path = std::getenv("PATH");
    scratch::Env no_bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    scratch::Env runtime{"XDG_RUNTIME_DIR", dir.dir("run")};
    scratch::Env display{"DISPLAY", ":0"};
    scratch::Env search{"PATH", dir.path("bin") + ":" + (path ? path : "/usr/bin")};
    auto a = music::music74({"mascot", ""}, commands::json::object());
    EXPECT_EQ(a.value, false);
    EXPECT_FALSE(std::filesystem::exists(mark));
}
