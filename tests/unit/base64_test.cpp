// The Base64 codec: the standard vectors, and texts that must not decode.
#include <gtest/gtest.h>

#include "lib/helpers/base64.hpp"

// The last two rows reach the two symbols of the alphabet: FB EF splits into 62, 62, 60, which is
// "++8" and one pad.
TEST(Base64, StandardVectorsBothWays) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}, {"\xfb\xef", "++8="},
    };
    for (const auto& [plain, coded] : cases) {
        EXPECT_EQ(base64::encode(plain), coded);
        EXPECT_EQ(base64::decode(coded), plain);
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(char(i));
    EXPECT_EQ(base64::decode(base64::encode(all)), all);
}

// Besides bad length, padding, spaces and the URL alphabet, unused bits must be zero: "Zh==" would
// give the same byte as "Zg==", but h is 33 and leaves a bit over.
TEST(Base64, RefusesAnythingButCanonicalText) {
    for (const char* bad : {"Zg", "Zg=", "Zm9", "Zh==", "Zm9=", "Zm8=Zm8=", "====", "Z===", "Zm9v\n", " Zm9v",
                            "Zm9v YmFy", "-_==", "Zm=v", "Zg==="}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(base64::decode(bad), std::nullopt);
    }
}
