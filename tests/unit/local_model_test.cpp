// `local_model`: which addresses the host carries (checked again, whatever the page allowed),
// what curl is given (no cookie, no proxy, the body off the argument list), and the answer of a
// whole and of a streamed reply.
#include <gtest/gtest.h>

#include "cloud/local_model.hpp"
#include "fake_shell.hpp"
#include "lib/frame/page_scripts.hpp"
#include "scratch.hpp"

using commands::json;
using scratch::error_of;
using scratch::invoke;

namespace {

constexpr const char* local_page = "irta://localhost/client/app.html";

void chat_window() {
    fake::reset();
    shell::create("main");
    std::lock_guard l(fake::state().lock);
    fake::state().windows["main"].address = local_page;
    fake::state().cookies = std::vector<shell::Cookie>{{"irta_session", "s"}};
}

// A curl stand-in: its arguments, its input and its second input recorded, then `talk`.
struct Curl {
    scratch::Folder dir;
    std::string args = dir / "args", input = dir / "input", side = dir / "side";
    scratch::Swap swap;
    explicit Curl(const std::string& talk)
        : swap(runner::Tool::curl,
               scratch::standin(dir, "curl",
                                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + args + "'\ncat > '" + input +
                                    "'\n[ -e /dev/fd/3 ] && cat /dev/fd/3 > '" + side + "'\n" + talk)) {}
};

}  // namespace

TEST(LocalModel, OnlyLoopbackHttpAndTheTwoPathsAreCarried) {
    using cloud::LocalPath;
    const std::pair<const char*, std::optional<LocalPath>> cases[] = {
        {"http://127.0.0.1:8080/v1/models", LocalPath::models},
        {"http://127.0.0.1:8080/v1/chat/completions", LocalPath::chat},
        {"http://localhost:8081/v1/chat/completions", LocalPath::chat},
        {"http://[::1]:1234/v1/models", LocalPath::models},
        {"http://127.255.0.9/chat/completions", LocalPath::chat},
        {"http://127.0.0.1:8080/v1", std::nullopt},
        {"http://127.0.0.1:8080/v1/embeddings", std::nullopt},
        {"http://127.0.0.1:8080/v1/models?x=1", std::nullopt},
        {"http://127.0.0.1:8080/v1/models#x", std::nullopt},
        {"http://192.168.1.5:8080/v1/models", std::nullopt},
        {"http://0.0.0.0:8080/v1/models", std::nullopt},
        {"http://127.0.0.1.example.com/v1/models", std::nullopt},
        {"http://localhost.evil.test/v1/models", std::nullopt},
        {"http://user:pass@127.0.0.1/v1/models", std::nullopt},
        {"http://127.0.0.256/v1/models", std::nullopt},
        {"http://127.0.0.1:0/v1/models", std::nullopt},
        {"http://127.0.0.1:99999/v1/models", std::nullopt},
        {"http://127.0.0.1:/v1/models", std::nullopt},
        {"http://[::2]/v1/models", std::nullopt},
        {"https://127.0.0.1/v1/models", std::nullopt},
        {"file:///v1/models", std::nullopt},
        {"http://127.0.0.1/v1 /models", std::nullopt},
        {"http://127.0.0.1/v1\n/models", std::nullopt},
        {"-K/etc/passwd http://127.0.0.1/v1/models", std::nullopt},
    };
    for (const auto& [address, want] : cases) EXPECT_EQ(cloud::local_address(address), want) << address;
}

TEST(LocalModel, ARefusedRequestStartsNothing) {
    chat_window();
    Curl curl("exit 0");
    const json cases[] = {
        {{"address", "http://192.168.1.5/v1/models"}},
        {{"address", "http://127.0.0.1/v1/models"}, {"body", "{}"}},           // the list takes no body
        {{"address", "http://127.0.0.1/v1/chat/completions"}},                 // a question needs one
        {{"address", "http://127.0.0.1/v1/chat/completions"}, {"body", "{}"}, {"stream", "bad id!"}},
        {{"address", ""}, {"stop", "x y"}},
    };
    for (const auto& args : cases) EXPECT_EQ(error_of(invoke("local_model", args, "main", local_page)), "Запрос отклонён") << args;
    EXPECT_FALSE(scratch::exists(curl.args));
}

TEST(LocalModel, AWholeReplyIsItsStatusAndBody) {
    chat_window();
    Curl curl("printf '{\"data\":[{\"id\":\"qwen\"}]}\\n404'");
    auto a = invoke("local_model", {{"address", "http://127.0.0.1:8080/v1/models"}}, "main", local_page);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, (json{{"status", 404}, {"text", "{\"data\":[{\"id\":\"qwen\"}]}"}}));
    auto args = scratch::recorded(curl.args);
    for (const char* needed : {"--noproxy", "--proto", "=http", "--max-time"})
        EXPECT_NE(std::find(args.begin(), args.end(), needed), args.end()) << needed;
    for (const auto& a : args) {
        EXPECT_EQ(a.find("127.0.0.1"), std::string::npos) << "the address is on the input, not the arguments";
        EXPECT_EQ(a.find("ookie"), std::string::npos);
        EXPECT_NE(a, "-L");
    }
    EXPECT_EQ(scratch::slurp(curl.input), "url = \"http://127.0.0.1:8080/v1/models\"\n");

    Curl down("printf '\\n000'\nexit 7");  // nothing listens there
    EXPECT_EQ(error_of(invoke("local_model", {{"address", "http://127.0.0.1:9/v1/models"}}, "main", local_page)),
              "Сервер модели не отвечает. Проверь, что он запущен, и адрес в настройках.");
}

TEST(LocalModel, AStreamedReplyReachesThePageLineByLine) {
    chat_window();
    Curl curl("printf 'data: {\"a\":1}\\n\\ndata: [DONE]\\n\\n'\nsleep 0.2\nprintf '\\n200'");
    const std::string body = "{\"model\":\"qwen\",\"stream\":true,\"messages\":[{\"role\":\"user\",\"content\":\"\\\"-K /x\"}]}";
    auto a = invoke("local_model", {{"address", "http://localhost:8081/v1/chat/completions"}, {"body", body}, {"stream", "run-1"}},
                    "main", local_page);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, (json{{"status", 200}, {"text", ""}}));
    std::vector<std::string> lines;
    const std::string head = "window.irtaLocalStream39?.(" + page_scripts::literal("run-1") + ",";
    for (const auto& s : fake::scripts_in("main")) {
        ASSERT_EQ(s.rfind(head, 0), 0u) << s;
        for (const auto& l : json::parse(s.substr(head.size(), s.size() - head.size() - 1))) lines.push_back(l);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"data: {\"a\":1}", "data: [DONE]"}));
    EXPECT_EQ(scratch::slurp(curl.side), body);
    EXPECT_EQ(scratch::slurp(curl.input), "url = \"http://localhost:8081/v1/chat/completions\"\ndata-binary = \"@/dev/fd/3\"\n");
    auto args = scratch::recorded(curl.args);
    EXPECT_NE(std::find(args.begin(), args.end(), "--no-buffer"), args.end());
}
