// Scripts for a loading page wait in order, up to the bound.
#include <gtest/gtest.h>

#include "lib/frame/waiting.hpp"

TEST(Waiting, ScriptsWaitInOrderUpToTheBound) {
    waiting::Queue q;
    for (std::size_t i = 0; i < waiting::most_scripts; ++i) EXPECT_TRUE(q.push("s" + std::to_string(i)));
    EXPECT_FALSE(q.push("one more")) << "the count is bounded";
    auto taken = q.take();
    ASSERT_EQ(taken.size(), waiting::most_scripts);
    EXPECT_EQ(taken.front(), "s0");
    EXPECT_EQ(taken.back(), "s" + std::to_string(waiting::most_scripts - 1));
    EXPECT_TRUE(q.take().empty());

    // The bytes are bounded too; a refused script leaves room for a smaller one.
    EXPECT_TRUE(q.push(std::string(waiting::most_bytes - 10, 'a')));
    EXPECT_FALSE(q.push(std::string(11, 'b')));
    EXPECT_TRUE(q.push(std::string(10, 'c')));
    EXPECT_FALSE(q.push("d"));
    EXPECT_EQ(q.take().size(), 2u);
    EXPECT_TRUE(q.push(std::string(waiting::most_bytes, 'e'))) << "taking empties the count of bytes";
}
