// A streamed `chat` through `cloud_api`: the lines that reach the page as curl writes them,
// the bounds, the stop by id, silence, and the page going away — curl never outlives its run.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

#include "cloud/bridge.hpp"
#include "cloud/stream.hpp"
#include "fake_shell.hpp"
#include "lib/frame/page_scripts.hpp"
#include "lib/helpers/config.hpp"
#include "scratch.hpp"

using commands::json;
using scratch::error_of;
using scratch::invoke;
using namespace std::chrono_literals;

namespace {

// Passed as the caller's address and also set as the address of "main". A run ends when the
// window's address moves to another document, so the two have to start out equal.
constexpr const char* local_page = "irta://localhost/client/app.html";

// A curl stand-in: records its arguments and its input, writes its pid, then runs `talk`.
struct Curl {
    scratch::Folder dir;
    std::string args = dir / "args", input = dir / "input", pid = dir / "pid";
    scratch::Swap swap;
    // Arguments are recorded with a zero byte after each, so one containing a line feed stays
    // whole. The script reads its input to the end before running talk, so nothing is printed
    // until the caller closes that input. Talk that finishes with exec sleep keeps the recorded
    // pid, which lets ended() watch the sleeping process itself.
    explicit Curl(const std::string& talk)
        : swap(runner::Tool::curl,
               scratch::standin(dir, "curl",
                                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + args + "'\necho $$ > '" + pid +
                                    "'\ncat > '" + input + "'\n" + talk)) {}
    // Each piece printed as it is, a pause between them.
    static std::string pieces(const scratch::Folder& dir, const std::vector<std::string>& list) {
        // The bytes go through files, so quotes and broken UTF-8 never meet the shell's own
        // parsing. Two pieces become cat piece0, sleep 0.25, cat piece1, and the pause makes it
        // likely that they arrive in separate reads.
        std::string talk;
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::string file = dir.write("piece" + std::to_string(i), list[i]);
            talk += (i ? "sleep 0.25\n" : "") + std::string("cat '") + file + "'\n";
        }
        return talk;
    }
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has exited
    // but was not waited for still exists, so true also means it was reaped. The wait is about 2
    // seconds (200 × 10 ms), and an empty pid file counts as ended because the script never got
    // that far.
    bool ended() const {
        std::string p = scratch::slurp(pid);
        if (p.empty()) return true;
        pid_t id = std::stoi(p);
        for (int i = 0; i < 200; ++i) {
            if (kill(id, 0) != 0 && errno == ESRCH) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

// Has to come before each run: it resets the fake, then gives "main" the local address and a
// session cookie.
void signed_in() {
    fake::reset();
    shell::create("main");
    std::lock_guard l(fake::state().lock);
    fake::state().windows["main"].address = local_page;
    fake::state().cookies = std::vector<shell::Cookie>{{"irta_session", "s"}};
}

json streamed(const std::string& id, const std::string& body = "{\"stream\":true}") {
    return {{"action", "chat"}, {"body", body}, {"stream", id}};
}
json stop(const std::string& id) { return {{"action", "chat"}, {"body", ""}, {"stop", id}}; }

// Builds the whole expected script, with the lines as one JSON array, so handed() can compare
// character for character.
std::string call_of(const std::string& id, const json& lines) {
    return "window.irtaStream68?.(" + page_scripts::literal(id) + "," + lines.dump() + ")";
}

// The lines the page was handed, in order, each call checked to be exactly the expected script.
std::vector<std::string> handed(const std::string& id) {
    // How lines are grouped into calls depends on read timing, so the groups are flattened and
    // tests compare lines alone. The array is what remains after the head and the final bracket
    // are removed; rebuilding the call from it exposes anything extra in the script.
    std::vector<std::string> all;
    for (const auto& s : fake::scripts_in("main")) {
        const std::string head = "window.irtaStream68?.(" + page_scripts::literal(id) + ",";
        EXPECT_EQ(s.rfind(head, 0), 0u) << s.substr(0, 200);
        json lines = json::parse(s.substr(head.size(), s.size() - head.size() - 1));
        EXPECT_EQ(s, call_of(id, lines));
        for (const auto& l : lines) all.push_back(l.get<std::string>());
    }
    return all;
}

// The async policy forces a thread of its own. A deferred call would not begin until get(), and
// scripts_reach() would wait for nothing. The arguments are captured by copy because the caller's
// temporary is gone before the thread is done.
std::future<commands::Answer> start(const json& args) {
    return std::async(std::launch::async, [args] { return invoke("cloud_api", args, "main", local_page); });
}

// Counts calls, not lines, and gives up after about 10 seconds (1000 × 10 ms).
bool scripts_reach(std::size_t n) {
    for (int i = 0; i < 1000; ++i) {
        if (fake::scripts_in("main").size() >= n) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

}  // namespace

TEST(StreamedChat, LinesReachThePageAsTheyComeAndTheRestIsTheAnswer) {
    const std::string mib(stream::line_limit, 'm');
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
        std::string answer;
    };
    // In the first case "б" is the bytes D0 B1, and the first piece ends after D0, so a line has
    // to be joined before its UTF-8 is judged. Whatever follows the last line feed is the answer.
    // In the second case the result ends in a line feed, so it is handed over as a line and the
    // answer is empty; the blank line is not handed over.
    const Case cases[] = {
        {"a line split across reads, inside a character too",
         {"{\"part\":\"а\"}\n{\"part\":\"\xD0", "\xB1\"}\n", "{\"result\":{\"answer\":\"аб\"}}"},
         {"{\"part\":\"а\"}", "{\"part\":\"б\"}"},
         "{\"result\":{\"answer\":\"аб\"}}"},
        {"markup and quotes that would end the call stay text",
         {"{\"part\":\"\\\"]);alert(1)//</script>\u2028\"}\n\n", "{\"result\":{}}\n"},
         {"{\"part\":\"\\\"]);alert(1)//</script>\u2028\"}", "{\"result\":{}}"},
         ""},
        {"a plain reply with no line at all", {"{\"answer\":\"целиком\"}"}, {}, "{\"answer\":\"целиком\"}"},
        {"a line of exactly the limit", {mib + "\n"}, {mib}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signed_in();
        scratch::Folder pieces;
        Curl curl(Curl::pieces(pieces, c.pieces));
        auto a = invoke("cloud_api", streamed("id-1"), "main", local_page);
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.value, c.answer);
        EXPECT_EQ(handed("id-1"), c.lines);
        if (c.pieces.size() > 1 && !c.lines.empty()) {
            EXPECT_GE(fake::scripts_in("main").size(), 2u);  // not held back until the end
        }
        // no total time: the answer is bounded by silence instead
        auto args = scratch::recorded(curl.args);
        EXPECT_NE(std::find(args.begin(), args.end(), "--no-buffer"), args.end());
        EXPECT_EQ(std::find(args.begin(), args.end(), "--max-time"), args.end());
        // The cookie and body arrive on curl's input as config lines, with the body's quotes
        // escaped.
        EXPECT_EQ(scratch::slurp(curl.input),
                  "header = \"Cookie: irta_session=s\"\ndata-raw = \"{\\\"stream\\\":true}\"\n");
    }
}

TEST(StreamedChat, BrokenOrOversizedOutputEndsTheRunAndCurl) {
    // Shortens the silence case to 600 ms. Silence reports a different error from the size and
    // UTF-8 cases, so a missed limit that ended in silence would still fail the test.
    scratch::Env quick_silence("IRTA_STREAM_SILENCE_MS", "600");
    struct Case {
        const char* what;
        std::string talk;
        const char* error;
        std::size_t scripts;  // calls the page got before the end
    };
    // The sizes are one byte past each bound: 1,048,577 is 1 MiB plus one, and 6,000,001 is made
    // of ten-byte lines so that the line limit is not what stops it. SIZE_MAX marks a call count
    // that depends on read sizes and is not checked. A bad rest does not take back the line
    // already handed over.
    const Case cases[] = {
        {"a line over 1 MiB without a newline", "head -c 1048577 /dev/zero | tr '\\0' a\nexec sleep 1000",
         "Ответ не получен", 0},
        {"over 6,000,000 bytes in all", "yes aaaaaaaaa | head -c 6000001\nexec sleep 1000", "Ответ не получен",
         SIZE_MAX},
        {"a line that is not UTF-8", "printf '{\"part\":\"\\377\"}\\n'\nexec sleep 1000", "Ответ не получен", 0},
        {"a rest that is not UTF-8", "printf '{\"part\":\"a\"}\\n{\\377'", "Ответ не получен", 1},
        {"curl cut off after a line", "printf '{\"part\":\"a\"}\\n'\nexit 18", "Нет связи", 1},
        {"silence after a line", "printf '{\"part\":\"a\"}\\n'\nexec sleep 1000", "Нет связи", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signed_in();
        Curl curl(c.talk);
        auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(error_of(invoke("cloud_api", streamed("id-2"), "main", local_page)), c.error);
        EXPECT_LT(std::chrono::steady_clock::now() - began, 30s);
        if (c.scripts != SIZE_MAX) EXPECT_EQ(fake::scripts_in("main").size(), c.scripts);
        EXPECT_TRUE(curl.ended());
    }
}

TEST(StreamedChat, StopByIdEndsCurlAndAnswersEmpty) {
    signed_in();
    Curl curl("printf '{\"part\":\"a\"}\\n'\nexec sleep 1000");
    auto run = start(streamed("run-7"));
    // The first script proves that the run is under way, so the refusal and the stops below meet a
    // live id.
    ASSERT_TRUE(scripts_reach(1));
    // the id is in use: a second run of it is refused, and a stop of another id changes nothing
    EXPECT_EQ(error_of(invoke("cloud_api", streamed("run-7"), "main", local_page)), "Запрос отклонён");
    auto other = invoke("cloud_api", stop("run-8"), "main", local_page);
    EXPECT_TRUE(other.ok);
    // Still running after 300 ms, although the stop of "run-8" was answered as a success.
    EXPECT_EQ(run.wait_for(300ms), std::future_status::timeout);

    auto stopped = invoke("cloud_api", stop("run-7"), "main", local_page);
    ASSERT_TRUE(stopped.ok);
    EXPECT_EQ(stopped.value, "");
    ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
    auto a = run.get();
    ASSERT_TRUE(a.ok) << a.error;
    // A stopped run is a success with an empty answer, not an error, even though a line was handed
    // over.
    EXPECT_EQ(a.value, "");
    EXPECT_TRUE(curl.ended());
}

TEST(StreamedChat, AnotherDocumentInTheWindowEndsTheRunAHashRouteDoesNot) {
    struct Case {
        const char* what;
        std::string address;
        bool ends;
    };
    const Case cases[] = {
        {"a route of the same page", std::string(local_page) + "#settings", false},
        {"the service's page", config::service_origin() + "/app.html", true},
        {"the window closed", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signed_in();
        // The half-second gaps leave output still to come after the first line, so the address
        // changes in the middle of the run.
        Curl curl("printf '{\"part\":\"a\"}\\n'\nsleep 0.5\nprintf '{\"part\":\"b\"}\\n'\nsleep 0.5\n"
                  "printf '{\"part\":\"c\"}\\n'\nsleep 0.5\nprintf '{\"result\":{}}'");
        auto run = start(streamed("nav-1"));
        ASSERT_TRUE(scripts_reach(1));
        if (c.address.empty()) shell::destroy("main");
        else {
            std::lock_guard l(fake::state().lock);
            fake::state().windows["main"].address = c.address;
        }
        auto a = run.get();
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.value, c.ends ? "" : "{\"result\":{}}");
        // The exact lines are checked only for the run that goes on; how many an ended run hands
        // over depends on timing.
        if (!c.ends) EXPECT_EQ(handed("nav-1"), (std::vector<std::string>{"{\"part\":\"a\"}", "{\"part\":\"b\"}", "{\"part\":\"c\"}"}));
        EXPECT_TRUE(curl.ended());
    }
}

TEST(StreamedChat, RefusedBeforeAnyCookieOrCurl) {
    struct Case {
        const char* what;
        json args;
    };
    const Case cases[] = {
        {"a stream of another action", {{"action", "sync"}, {"body", "{}"}, {"stream", "a-1"}}},
        {"an empty id", streamed("")},
        {"an id with a quote", streamed("a\"1")},
        {"an id too long", streamed(std::string(65, 'a'))},
        {"a stream and a stop at once", {{"action", "chat"}, {"body", "{}"}, {"stream", "a-1"}, {"stop", "a-1"}}},
        {"a stop of a bad id", stop("a/1")},
        {"an id that is not text", {{"action", "chat"}, {"body", "{}"}, {"stream", 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signed_in();
        Curl curl("printf '{}'");
        auto a = invoke("cloud_api", c.args, "main", local_page);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(fake::state().cookie_reads.empty());
        EXPECT_FALSE(scratch::exists(curl.args));
    }
}
