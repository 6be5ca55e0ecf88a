// Start-up, close handling and the open event against the fake shell.
#include <gtest/gtest.h>

#include "assistant/incoming.hpp"
#include "fake_shell.hpp"
#include "lib/app.hpp"

TEST(App, SetupCreatesMainAndQuickHidden) {
    fake::reset();
    ASSERT_TRUE(shell::create("mascot"));
    ASSERT_TRUE(app::setup());
    EXPECT_TRUE(shell::exists("main"));
    EXPECT_TRUE(shell::exists("quick"));
    EXPECT_FALSE(shell::visible("main"));
    EXPECT_FALSE(shell::visible("quick"));
    EXPECT_TRUE(shell::visible("mascot"));
}
