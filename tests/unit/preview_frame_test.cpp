// Answer previews are frames with a page-built document: every window lets them load, and only them.
#include <gtest/gtest.h>

#include "lib/frame/navigation.hpp"

// An address counts as a preview only when it is about:srcdoc as a whole, with or without a
// fragment. A longer word that starts the same way, or a web address that contains the text, stays
// refused under local_only.
TEST(Navigation, PreviewFramesLoadInEveryWindowWhileOtherAddressesKeepTheirRule) {
    struct Case {
        windows::Nav rule;
        const char* uri;
        bool allowed;
    };
    const Case cases[] = {
        {windows::Nav::local_only, "about:srcdoc", true},
        {windows::Nav::chat, "about:srcdoc", true},
        {windows::Nav::local_only, "about:blank", false},
        {windows::Nav::local_only, "about:srcdoc#top", true},
        {windows::Nav::local_only, "about:srcdocs", false},
        {windows::Nav::local_only, "https://evil.test/about:srcdoc", false},
        {windows::Nav::local_only, "irta://localhost/quick.html", true},
    };
    // The address is printed with a failure because the cases have no names of their own.
    for (const auto& c : cases) EXPECT_EQ(navigation::allowed(c.rule, c.uri), c.allowed) << c.uri;
}
