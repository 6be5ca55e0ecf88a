// The Telegram settings file: every rule on api_id and api_hash, and who may ask.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cloud/telegram.hpp"
#include "lib/helpers/config.hpp"
#include "scratch.hpp"

using scratch::error_of;
using scratch::invoke;

namespace {

// The page that ask() names unless a test says otherwise, so a bare ask() comes from a permitted
// caller and a failure can only come from the settings.
const std::string local_page = "irta://localhost/client/app.html";
// 32 hexadecimal digits in both cases. The hash rows are cut from it: substr(1) leaves 31 digits,
// an added "0" makes 33, and "g" before the 31 keeps the length right but breaks the alphabet.
const std::string hash = "0123456789ABCDEFabcdef0123456789";

struct TelegramTest : ::testing::Test {
    scratch::Home home;
    void settings(const std::string& text) { home.folder.write(".irta-telegram.json", text); }
    commands::Answer ask(const std::string& label = "main", const std::string& address = local_page) {
        return invoke("telegram_config", commands::json::object(), label, address);
    }
};

TEST_F(TelegramTest, ChecksTheFileOnEveryCall) {
    struct Case {
        std::string file;
        std::string error;  // "" when the values come back
    };
    // A valid hash member, so the rows that use it can fail only through api_id or the JSON around
    // it.
    const std::string h = "\"api_hash\":\"" + hash + "\"";
    // 2147483647 is the largest signed 32-bit value, and one more is refused. 12345.0 and 1.2345e4
    // equal 12345 but are not written as integers, so they are refused too. "[]" and "12345" are
    // valid JSON without either member and report "ID", which shows that the id is judged before
    // the hash; "Invalid" is left for text that does not parse.
    const Case cases[] = {
        {"{\"api_id\":12345," + h + ",\"other\":[1,2]}", ""},
        {"{\"api_id\":1," + h + "}", ""},
        {"{\"api_id\":2147483647," + h + "}", ""},
        {"{\"api_id\":12345.0," + h + "}", "ID"},
        {"{\"api_id\":1.2345e4," + h + "}", "ID"},
        {"{\"api_id\":\"12345\"," + h + "}", "ID"},
        {"{\"api_id\":-5," + h + "}", "ID"},
        {"{\"api_id\":-0," + h + "}", "ID"},
        {"{\"api_id\":0," + h + "}", "ID"},
        {"{\"api_id\":2147483648," + h + "}", "ID"},
        {"{\"api_id\":99999999999999999999999," + h + "}", "ID"},
        {"{" + h + "}", "ID"},
        {"[]", "ID"},
        {"12345", "ID"},
        {"{\"api_id\":12345,\"api_hash\":\"" + hash.substr(1) + "\"}", "Hash"},
        {"{\"api_id\":12345,\"api_hash\":\"" + hash + "0\"}", "Hash"},
        {"{\"api_id\":12345,\"api_hash\":\"g" + hash.substr(1) + "\"}", "Hash"},
        {"{\"api_id\":12345,\"api_hash\":12345678901234567890123456789012}", "Hash"},
        {"{\"api_id\":12345}", "Hash"},
        {"", "Invalid"},
        {"{\"api_id\":12345,", "Invalid"},
        {"{\"api_id\":12345," + h + "} trailing", "Invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        settings(c.file);
        // The file changes between calls in one process, so an answer kept from an earlier row
        // would fail here.
        auto a = ask();
        EXPECT_EQ(error_of(a), c.error);
        if (c.error.empty()) {
            auto expected = commands::json::parse(c.file);
            // The whole value is compared, so the extra "other" member of the first row must not
            // come through.
            EXPECT_EQ(a.value, commands::json({{"apiId", expected["api_id"]}, {"apiHash", hash}}));
        }
    }
}

TEST_F(TelegramTest, MissingOrUnreadableFileIsMissing) {
    EXPECT_EQ(error_of(ask()), "Missing");
    // A folder under the file's name exists but cannot be read as a file, and it gets the same
    // answer as nothing at all.
    home.folder.dir(".irta-telegram.json");
    EXPECT_EQ(error_of(ask()), "Missing");
}

TEST_F(TelegramTest, PipeInPlaceOfTheFileDoesNotStall) {
    // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
    // the test. The assertion matters because without the pipe "Missing" would come back merely
    // for an absent file.
    ASSERT_EQ(::mkfifo(home.path(".irta-telegram.json").c_str(), 0600), 0);
    EXPECT_EQ(error_of(ask()), "Missing");
}

TEST_F(TelegramTest, OnlyTheChatWindowOnTheLocalClientPage) {
    // Valid settings, so each refusal below is due to the caller alone.
    settings("{\"api_id\":12345,\"api_hash\":\"" + hash + "\"}");
    struct Case {
        std::string label, address, error;
    };
    // Label and address must both fit: "quick" is refused even on the permitted page, and "main"
    // is refused on another page, another origin, an added port or an empty address.
    const Case cases[] = {
        {"main", local_page, ""},
        {"main", "http://irta.localhost/client/app.html", ""},
        {"quick", "irta://localhost/quick.html", "Local only"},
        {"quick", local_page, "Local only"},
        {"main", config::service_origin() + "/app.html", "Local only"},
        {"main", "irta://localhost/index.html", "Local only"},
        {"main", "irta://localhost:8080/client/app.html", "Local only"},
        {"main", "", "Local only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + " " + c.address);
        EXPECT_EQ(error_of(ask(c.label, c.address)), c.error);
    }
}

// The stand-in's setting reaches the page only well formed, and only while it is set.
TEST_F(TelegramTest, TestServerSettingIsCheckedAndCarried) {
    settings("{\"api_id\":12345,\"api_hash\":\"" + hash + "\"}");
    // The doubled backslash puts \n into the file as a JSON escape, which parsing turns into a
    // line break. A raw line break inside a JSON string would be invalid.
    const std::string key = "-----BEGIN RSA PUBLIC KEY-----\\nMIIB\\n-----END RSA PUBLIC KEY-----\\n";
    struct Case {
        std::string file;
        std::string origin;  // "" when the setting is refused
    };
    const Case cases[] = {
        {"{\"address\":\"ws://127.0.0.1:4567/apiws\",\"key\":\"" + key + "\"}", "ws://127.0.0.1:4567"},
        {"{\"address\":\"ws://127.0.0.1:4567\",\"key\":\"" + key + "\"}", "ws://127.0.0.1:4567"},
        {"{\"address\":\"wss://pluto.web.telegram.org/apiws\",\"key\":\"" + key + "\"}", ""},
        {"{\"address\":\"ws://127.0.0.1.evil:80/\",\"key\":\"" + key + "\"}", ""},
        {"{\"address\":\"ws://127.0.0.1:80/a b\",\"key\":\"" + key + "\"}", ""},
        {"{\"address\":\"ws://127.0.0.1:80/;script-src *\",\"key\":\"" + key + "\"}", ""},
        {"{\"address\":\"ws://127.0.0.1:/\",\"key\":\"" + key + "\"}", ""},
        {"{\"address\":\"ws://127.0.0.1:4567/apiws\",\"key\":\"not a key\"}", ""},
        {"{\"address\":5,\"key\":\"" + key + "\"}", ""},
        {"[]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string file = home.folder.write("stand-in.json", c.file);
        ::setenv("IRTA_TEST_TELEGRAM", file.c_str(), 1);
        // Both reads happen while the variable is set, and it is cleared before the checks,
        // because a failing ASSERT leaves the test at once and would let the variable leak into
        // later ones.
        auto test = cloud::telegram_test_server();
        auto a = ask();
        ::unsetenv("IRTA_TEST_TELEGRAM");
        EXPECT_EQ(test ? test->origin : "", c.origin);
        ASSERT_EQ(error_of(a), "");
        EXPECT_EQ(a.value.contains("server"), !c.origin.empty());
        if (test) EXPECT_EQ(a.value["server"]["key"], test->key);
    }
    // With the variable gone the same process answers without "server", so the setting is not
    // remembered.
    EXPECT_FALSE(ask().value.contains("server"));
}

TEST(TelegramPolicy, WidensOnlyTheConnectDirective) {
    // The new origin goes in right after 'self' of connect-src, while the 'self' of img-src stays
    // as it was.
    EXPECT_EQ(cloud::widen_connect_policy("default-src 'none'; connect-src 'self' wss://x; img-src 'self'", "ws://127.0.0.1:9"),
              "default-src 'none'; connect-src 'self' ws://127.0.0.1:9 wss://x; img-src 'self'");
    EXPECT_EQ(cloud::widen_connect_policy("<p>no policy</p>", "ws://127.0.0.1:9"), "<p>no policy</p>");
}

}  // namespace
