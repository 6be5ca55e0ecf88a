// The cloud bridge's host side: who may relay, what reaches the chat window, and exactly how
// curl is started for a direct call.
#include <gtest/gtest.h>

#include "cloud/bridge.hpp"
#include "fake_shell.hpp"
#include "lib/helpers/config.hpp"
#include "lib/frame/page_scripts.hpp"
#include "scratch.hpp"

using commands::json;
using scratch::error_of;
using scratch::invoke;

namespace {

// Relay tests put this address on the main window through open_main; cloud_api tests also pass it
// to invoke as the page the call comes from.
constexpr const char* local_page = "irta://localhost/client/app.html";

// Starts from a reset fake with just these two windows. The address is written last, since the
// window entry has to exist and the reset would drop earlier settings.
void open_main(const std::string& address) {
    fake::reset();
    shell::create("quick");
    shell::create("main");
    std::lock_guard l(fake::state().lock);
    fake::state().windows["main"].address = address;
}

// Wraps the request under the one argument name that relay takes, so a request of a wrong shape
// still gets past the argument check and reaches relay's own refusals.
json relay_args(json request) { return {{"request", std::move(request)}}; }

}  // namespace

// Each row breaks one condition: caller, action or page of the chat window. The error texts differ
// by group, and in every row the main window must have received no script.
TEST(Relay, RefusalsComeBeforeAnyScriptReachesTheChatWindow) {
    const std::string service = config::service_origin();
    struct Case {
        const char* what;
        std::string caller;
        json request;
        std::string address;  // of main; "" closes it
        const char* error;
    };
    // A request that is accepted from the quick panel with a proper chat page, so rows that use it
    // are refused for their caller or their page.
    const json state = {{"action", "state"}, {"data", json::object()}, {"id", "1"}};
    const Case cases[] = {
        {"the mascot, even for an allowed action", "mascot", state, local_page, "Недоступно"},
        {"the chat window itself", "main", state, local_page, "Недоступно"},
        {"an action off the list", "quick", {{"action", "avatar"}}, local_page, "Недоступно"},
        {"an action in another case", "quick", {{"action", "State"}}, local_page, "Недоступно"},
        {"no action", "quick", {{"data", json::object()}}, local_page, "Недоступно"},
        {"an action that is not text", "quick", {{"action", 5}}, local_page, "Недоступно"},
        {"a request that is not an object", "quick", json::array({"state"}), local_page, "Недоступно"},
        {"no chat window", "quick", state, "", "Открой приложение"},
        {"another page of the service", "quick", state, service + "/other.html", "Войди через основной чат Ирты"},
        {"the service's page on another port", "quick", state, "https://irta.ai:8443/app.html", "Войди через основной чат Ирты"},
        {"another local page", "quick", state, "irta://localhost/quick.html", "Войди через основной чат Ирты"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_main(c.address);
        // A missing window and a window on a wrong page give different texts, so the empty address
        // has to remove the window and not just leave it blank.
        if (c.address.empty()) shell::destroy("main");
        EXPECT_EQ(error_of(invoke("relay", relay_args(c.request), c.caller)), c.error);
        EXPECT_TRUE(fake::scripts_in("main").empty());
    }
}

// A query and a fragment after the local page's path do not stop the relay, unlike another path or
// port in the refusals above.
TEST(Relay, TheRequestEntersTheHandlerOnlyAsCompactJsonAtItsEnd) {
    const std::vector<std::string> addresses = {local_page, "irta://localhost/client/app.html?login=1#chat",
                                                config::service_origin() + "/app.html"};
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        open_main(address);
        // Text that would end a string or the call if it were pasted into the script as it is.
        json request = {{"action", "chat"}, {"id", "u-1"},
                        {"data", {{"text", "\"));alert(1);//\n</script>\u2028"}}}};
        auto a = invoke("relay", relay_args(request), "quick");
        ASSERT_TRUE(a.ok) << a.error;
        // Success carries no data: the command answers null once the script is handed to the page.
        EXPECT_TRUE(a.value.is_null());
        auto scripts = fake::scripts_in("main");
        ASSERT_EQ(scripts.size(), 1u);
        const std::string& s = scripts[0];
        // The expected ending is a call with two arguments, the service origin as a script literal
        // and the request as dump() writes it, without added spaces.
        std::string tail = "(" + page_scripts::literal(config::service_origin()) + "," + request.dump() + ")";
        ASSERT_GE(s.size(), tail.size());
        EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
        // The request appears once: nowhere else in the text.
        EXPECT_EQ(s.find("alert(1)"), s.size() - tail.size() + tail.find("alert(1)"));
    }
}

// The page and DOM tests run src/cloud/request_handler.js itself: the host must hand that same text.
TEST(Relay, TheHandlerIsTheFileThePageTestsRun) {
    const std::string file = scratch::slurp(std::string(IRTA_SOURCE_DIR) + "/src/cloud/request_handler.js");
    // With an empty read the comparison below would only check the argument list.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(cloud::request_handler("https://o.example", "{\"id\":\"1\"}"),
              file + "(\"https://o.example\",{\"id\":\"1\"})");
}

// Backslashes have to be doubled before other escapes add new ones. Done the other way round, a
// lone quote would become \" and then \\", which curl reads as a backslash followed by the end of
// the string.
TEST(CloudApi, ConfigValuesEscapeInTheOrderCurlUndoesThem) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\\b", "a\\\\b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"\\\"", "\\\\\\\""},  // a backslash before a quote stays two characters
        {"l1\nl2\r\n", "l1\\nl2\\r\\n"},
        {"\\n", "\\\\n"},  // a literal backslash-n is not a line feed
        {"кириллица\t", "кириллица\t"},
    };
    for (const auto& c : cases) EXPECT_EQ(cloud::config_quoted(c.in), c.out) << c.in;
}

namespace {

// A curl stand-in: records its arguments, its input and what comes on descriptor 3, then
// prints the reply file and exits with `code`.
struct Curl {
    scratch::Folder dir;
    std::string args = dir / "args", input = dir / "input", side = dir / "side", reply = dir / "reply";
    scratch::Swap swap;
    // Arguments are recorded with a NUL after each, so one holding spaces or line feeds stays
    // whole. Descriptor 3 is probed first and the side file is created only if it is open, which
    // lets a test tell "no second pipe" from "an empty one".
    explicit Curl(int code = 0, std::string out = "{\"ok\":true}")
        : swap(runner::Tool::curl,
               scratch::standin(dir, "curl",
                                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + args + "'\ncat > '" + input +
                                    "'\nif { true <&3; } 2>/dev/null; then cat <&3 > '" + side + "'; fi\ncat '" +
                                    reply + "'\nexit " + std::to_string(code))) {
        // The reply is kept in a file and not in the script text, so bytes that are not UTF-8 or
        // that the shell would interpret come out unchanged.
        dir.write("reply", out);
    }
};

// The cookies are set after open_main because that call resets the fake state.
void signed_in(std::vector<shell::Cookie> cookies) {
    open_main(local_page);
    std::lock_guard l(fake::state().lock);
    fake::state().cookies = std::move(cookies);
}

json call(const std::string& action, const std::string& body) { return {{"action", action}, {"body", body}}; }

}  // namespace

// Command-line arguments can be seen in the process list, so the exact list is compared: neither
// the cookies nor the body may appear in it. -q stays first because curl honours it only there,
// and "--config -" makes curl read the rest from standard input.
TEST(CloudApi, CookiesAndBodyTravelOnlyOnStandardInput) {
    Curl curl;
    signed_in({{"irta_session", "s3cr\"et"}, {"irta_seen", "1"}});
    // Holds each character that needs escaping. The two characters \" in this text become \\\" in
    // the configuration, and the real line break becomes the four characters \r\n.
    const std::string body = "{\"text\":\"кавычка \\\" и \\\\ слеш\"}\r\nдальше";
    auto a = invoke("cloud_api", call("chat", body), "main", local_page);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, "{\"ok\":true}");
    const std::string address = config::service_origin() + "/api/chat";
    EXPECT_EQ(scratch::recorded(curl.args),
              (std::vector<std::string>{"-q", "--silent", "--connect-timeout", "8", "--max-time", "125", "--header",
                                        "Content-Type: application/json", "--config", "-", address}));
    EXPECT_EQ(scratch::slurp(curl.input),
              "header = \"Cookie: irta_session=s3cr\\\"et; irta_seen=1\"\n"
              "data-raw = \"{\\\"text\\\":\\\"кавычка \\\\\\\" и \\\\\\\\ слеш\\\"}\\r\\nдальше\"\n");
    // Cookies are looked up once, for the very address that curl is given.
    EXPECT_EQ(fake::state().cookie_reads, (std::vector<std::string>{address}));
}

TEST(CloudApi, BodiesCurlCannotReadFromItsConfigurationComeOnASecondPipe) {
    struct Case {
        const char* what;
        std::string body;
        bool side;
    };
    // The quotes row is within the size limit, but escaping would double its length. A NUL cannot
    // stand in a configuration line; that body's length, 9, is given explicitly because a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"a short body", "{\"a\":\"b\"}", false},
        {"the limit, all quotes", std::string(cloud::body_limit, '"'), true},
        {"a NUL inside", std::string("{\"a\":1}\0x", 9), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Curl curl;
        signed_in({{"irta_session", "s"}});
        ASSERT_TRUE(invoke("cloud_api", call("sync", c.body), "main", local_page).ok);
        std::string input = scratch::slurp(curl.input);
        // rfind with position 0 is a "starts with" test: the cookie header is the first line
        // whichever way the body travels.
        EXPECT_EQ(input.rfind("header = \"Cookie: irta_session=s\"\n", 0), 0u);
        if (c.side) {
            // Everything after the first line is compared, so no part of the body may also be left
            // in the configuration.
            EXPECT_EQ(input.substr(input.find('\n') + 1), "data-binary = \"@/dev/fd/3\"\n");
            EXPECT_EQ(scratch::slurp(curl.side), c.body);
        } else {
            EXPECT_FALSE(scratch::exists(curl.side));
        }
        // The same 11 arguments in all cases: the switch to the second pipe shows only in the
        // configuration.
        EXPECT_EQ(scratch::recorded(curl.args).size(), 11u);
    }
}

TEST(CloudApi, RefusedCallsStartNothingAndReadNoCookies) {
    Curl curl;
    struct Case {
        const char* what;
        std::string caller, address, action, body;
    };
    const std::string service_page = config::service_origin() + "/app.html";
    const Case cases[] = {
        {"the quick panel", "quick", local_page, "state", "{}"},
        {"the service chat page in the chat window", "main", service_page, "state", "{}"},
        {"an action off the list", "main", local_page, "connect72", "{}"},
        {"a relay-only action", "main", local_page, "personal", "{}"},
        {"a body one byte over the limit", "main", local_page, "chat", std::string(cloud::body_limit + 1, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated per row to reset the fake, so that cookie reads are counted for this call
        // alone.
        signed_in({{"irta_session", "s"}});
        EXPECT_EQ(error_of(invoke("cloud_api", call(c.action, c.body), c.caller, c.address)), "Запрос отклонён");
        EXPECT_TRUE(fake::state().cookie_reads.empty());
        EXPECT_FALSE(scratch::exists(curl.args));
    }
    signed_in({{"irta_session", "s"}});
    // The limit itself is accepted and one byte more is refused, as the last row above shows.
    EXPECT_TRUE(invoke("cloud_api", call("chat", std::string(cloud::body_limit, 'x')), "main", local_page).ok);
}

TEST(CloudApi, FailureTexts) {
    struct Case {
        const char* what;
        // nullopt stands for a cookie store that could not be read, an empty list for one with
        // nothing that applies; both ask the user to sign in.
        std::optional<std::vector<shell::Cookie>> cookies;
        int code;
        std::string out;
        const char* error;
    };
    using Cookies = std::vector<shell::Cookie>;
    const Cookies good = {{"irta_session", "s"}};
    const Case cases[] = {
        {"cookies unreadable", std::nullopt, 0, "{}", "Войди в аккаунт"},
        {"no cookie applies", Cookies{}, 0, "{}", "Войди в аккаунт"},
        {"a cookie with a line feed", Cookies{{"a", "b\nHost: evil"}}, 0, "{}", "Войди в аккаунт"},
        {"a cookie with a carriage return", Cookies{{"a", "b"}, {"c", "d\r"}}, 0, "{}", "Войди в аккаунт"},
        {"curl failed to connect", good, 7, "", "Нет связи"},
        {"curl timed out", good, 28, "{\"part\":", "Нет связи"},
        {"an answer that is not UTF-8", good, 0, "{\"a\":\"\xff\xfe\"}", "Ответ не получен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Curl curl(c.code, c.out);
        open_main(local_page);
        {
            std::lock_guard l(fake::state().lock);
            fake::state().cookies = c.cookies;
        }
        EXPECT_EQ(error_of(invoke("cloud_api", call("state", "{}"), "main", local_page)), c.error);
    }
    // An error answer of the service is a result like any other: the page reads its `error`.
    Curl curl(0, "{\"error\":\"Сбой\"}");
    signed_in(good);
    auto a = invoke("cloud_api", call("state", "{}"), "main", local_page);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.value, "{\"error\":\"Сбой\"}");

    // Covers the swap held by `curl` until the end of the test. A curl that cannot be started has
    // its own text, different from a curl that ran and failed.
    scratch::Swap missing(runner::Tool::curl, "/nonexistent/curl");
    EXPECT_EQ(error_of(invoke("cloud_api", call("state", "{}"), "main", local_page)), "Нет подключения");
}
