// The command surface: names, argument checks and the two execution forms.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <future>
#include <set>
#include <thread>

#include "fake_chooser.hpp"
#include "lib/frame/commands.hpp"

using commands::json;
using commands::Type;

namespace {

// Matches the name exactly and gives nullptr when there is none. The pointer leads into
// commands::table() itself, not to a copy.
const commands::Command* row(std::string_view name) {
    for (const auto& c : commands::table())
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace

TEST(Commands, TableHoldsTheTwentyThreeNamesWithThreeSynchronous) {
    // A set drops duplicates, so comparing both its size and the table's with 23 also catches a
    // name entered twice.
    std::set<std::string_view> names, sync;
    for (const auto& c : commands::table()) {
        names.insert(c.name);
        if (c.form == commands::Form::sync) sync.insert(c.name);
    }
    EXPECT_EQ(names.size(), 23u);
    EXPECT_EQ(commands::table().size(), 23u);
    EXPECT_EQ(sync, (std::set<std::string_view>{"drop_preview", "make_desktop_folder", "telegram_config"}));
}

// Calls only the check, so no command body runs. The rows fix these rules: optional arguments may
// be absent or null, required ones may not be absent, and null passes only where any value is
// allowed, as in relay. Numbers in `values` must be whole and from 0 to 4294967295. Unknown
// arguments are ignored, and arguments that are not an object are reported as "args".
TEST(Commands, ArgumentChecks) {
    struct Case {
        const char* command;
        const char* args;
        const char* rejected;  // the argument named in the rejection, or "" when accepted
    };
    const Case cases[] = {
        {"locate", R"({"query":"отчёт","apps":false})", ""},
        {"locate", R"({"query":"x","apps":"true"})", "apps"},
        {"locate", R"({"apps":true})", "query"},
        {"locate", R"({"query":null,"apps":true})", "query"},
        {"locate", R"([1,2])", "args"},
        {"panel_action", R"({"action":"apply"})", ""},
        {"panel_action", R"({"action":"apply","values":null})", ""},
        {"panel_action", R"({"action":"apply","values":[]})", ""},
        {"panel_action", R"({"action":"apply","values":[0,4294967295]})", ""},
        {"panel_action", R"({"action":"apply","values":[4294967296]})", "values"},
        {"panel_action", R"({"action":"apply","values":[-1]})", "values"},
        {"panel_action", R"({"action":"apply","values":[1.5]})", "values"},
        {"panel_action", R"({"action":"apply","values":["1"]})", "values"},
        {"panel_action", R"({"action":"apply","values":{"0":1}})", "values"},
        {"office_file", R"({"path":"/a.docx"})", ""},
        {"office_file", R"({"path":"/a.docx","data":null})", ""},
        {"office_file", R"({"path":"/a.docx","data":7})", "data"},
        {"visual_step", R"({"op":"click","x":0.25,"y":1,"text":""})", ""},
        {"visual_step", R"({"op":"click","x":"0.25","y":1,"text":""})", "x"},
        {"relay", R"({"request":null})", ""},
        {"relay", R"({})", "request"},
        {"share_folder", R"({"enable":1})", "enable"},
        {"incoming", R"({})", ""},
        {"incoming", R"({"extra":"ignored"})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        const auto* command = row(c.command);
        ASSERT_NE(command, nullptr);
        auto error = commands::check(*command, json::parse(c.args));
        // A rejection must name the right argument, not merely happen: the text is built from the
        // expected name.
        if (!*c.rejected) EXPECT_FALSE(error) << *error;
        else EXPECT_EQ(error.value_or(""), commands::argument_text(c.rejected));
    }
}

// Names match exactly: a changed case, a missing letter or a trailing space makes a different
// name.
TEST(Commands, UnknownAndCaseChangedNamesAreRejectedWithoutRunning) {
    const auto started = commands::started();
    for (const char* name : {"Pet_action", "PET_ACTION", "pet_actio", "pet_action ", "", "nope"}) {
        // Starts as a success, so a handler that never answers fails the test. The answer is read
        // right after handle returns, so this refusal has to be given before that.
        commands::Answer got{true, nullptr};
        commands::handle(name, json::object(), {"mascot", ""}, [&](commands::Answer a) { got = a; });
        EXPECT_FALSE(got.ok) << name;
        EXPECT_EQ(got.error, commands::unknown_text) << name;
    }
    EXPECT_EQ(commands::started(), started);
}

TEST(Commands, BlockingWorkRunsOffTheCallingThreadAndReturnsItsValue) {
    auto caller = std::this_thread::get_id();
    // The comparison of thread ids is made inside the work itself; blocking waits for it and hands
    // back the pair.
    auto [value, elsewhere] = commands::blocking([&] { return std::pair{42, std::this_thread::get_id() != caller}; });
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(elsewhere);
}

// Folder choosers wait for the user on the blocking pool; however many are open, other commands
// neither wait for a worker nor for a blocking thread.
TEST(Commands, OpenChoosersDelayNoOtherCommand) {
    // Grows with the processor count, for example 94 on 8 threads. hardware_concurrency may return
    // 0 when the count is unknown, and then 70 remain.
    const int open = int(std::thread::hardware_concurrency()) * 3 + 70;
    std::promise<void> release;
    // Shared, because every open chooser waits on the same single release.
    std::shared_future<void> released = release.get_future().share();
    // This also sets the chooser's count to zero, so shown() below counts only this test. The fake
    // runs the wait outside its lock, so shown() can still be called while the choosers are open.
    fake_chooser::answer({chooser::Outcome::cancelled, {}}, [released] { released.wait(); });
    std::atomic<int> answered{0};
    for (int i = 0; i < open; ++i)
        commands::handle("share_folder", json{{"enable", true}}, {"quick", ""}, [&](commands::Answer) { ++answered; });
    // Polls every 5 ms and gives up after 30 seconds, so a command that got stuck fails the test
    // instead of hanging it.
    auto until = [](auto done) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); !done();) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    // The other commands are tried only once all choosers are really open; earlier, there might
    // still be free threads and the test would prove nothing.
    EXPECT_TRUE(until([&] { return fake_chooser::shown() == open; })) << fake_chooser::shown() << " open";

    // `incoming` needs a worker; `music74` also a blocking thread.
    for (auto [name, label] : {std::pair{"incoming", "quick"}, std::pair{"music74", "mascot"}}) {
        // Owned by the callback as well, so an answer that comes after the 30-second wait still
        // finds a live promise.
        auto other = std::make_shared<std::promise<commands::Answer>>();
        auto result = other->get_future();
        commands::handle(name, json::object(), {label, ""}, [other](commands::Answer a) { other->set_value(a); });
        EXPECT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready) << name;
    }

    // Lets every waiting chooser return. The test must then wait for all the answers, because
    // their callbacks count into the local `answered`.
    release.set_value();
    EXPECT_TRUE(until([&] { return answered == open; }));
    // Takes the waiting function out of the fake, so later tests get an immediate "cancelled".
    fake_chooser::answer({chooser::Outcome::cancelled, {}});
}

// Every caller outside a command's column gets that command's own refusal before its body runs:
// the answer each body gave such a caller before the column held it.
TEST(Commands, ACallerOutsideTheColumnGetsTheCommandsRefusalAndRunsNothing) {
    const std::string local = "irta://localhost/client/app.html", panel = "irta://localhost/quick.html";
    // One row per command, with the only window that may call it and, where it matters, the page
    // that window must show. `refusal` is the value when `ok` is true and the error text
    // otherwise: a refused pet_action answers null as a success, music74 answers false, and the
    // others below mostly answer with an error.
    struct Case {
        const char* command;
        const char* window;  // the one that may call
        std::string page;    // the page it must show ("" any)
        json refusal;        // null, false or the error text
        bool ok;
    };
    const Case cases[] = {
        {"pet_action", "mascot", "", nullptr, true},
        {"drop_preview", "mascot", "", "size", false},
        {"widget_action", "quick", "", nullptr, true},
        {"clipboard_text", "quick", panel, "Нет доступа", false},
        {"relay", "quick", "", "Недоступно", false},
        {"panel_action", "appearance", "", nullptr, true},
        {"incoming", "quick", "", "Нет доступа", false},
        {"export_copy", "quick", "", "Размер превышен", false},
        {"operate", "quick", "", "Нет доступа", false},
        {"locate", "quick", "", "Уточни название.", false},
        {"launch_known", "quick", "", "Нет доступа", false},
        {"control_ui", "quick", "", "Уточни команду", false},
        {"office_file", "quick", "", "Нет доступа", false},
        {"make_desktop_folder", "quick", panel, "Открой мини-чат", false},
        {"visual_step", "quick", "", "Недопустимый шаг", false},
        {"music74", "mascot", "", false, true},
        {"shared_document", "quick", "", "Нет доступа", false},
        {"share_folder", "quick", "", "Нет доступа", false},
        {"save_parcel", "main", local, "Недопустимый файл", false},
        {"local_goal", "main", local, "Недоступно", false},
        {"telegram_config", "main", local, "Local only", false},
        {"cloud_api", "main", local, "Запрос отклонён", false},
        {"local_model", "main", local, "Запрос отклонён", false},
    };
    std::set<std::string_view> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const commands::Command* command = row(c.command);
        ASSERT_TRUE(command);
        seen.insert(command->name);
        // Builds arguments of the right type for each parameter, with null for the remaining
        // types, so the call passes the argument check and the caller is the only reason left for
        // a refusal.
        json args = json::object();
        for (const auto& p : command->params)
            args[std::string(p.name)] = p.type == Type::boolean ? json(false)
                                        : p.type == Type::number ? json(0.5)
                                        : p.type == Type::text   ? json("a")
                                        : p.type == Type::any    ? json::object()
                                                                 : json(nullptr);
        // Callers that must be refused: the four other windows, each on the page the command
        // expects, and for commands tied to a page also the right window on a wrong page. That
        // makes 4 pairs for pet_action and 5 for clipboard_text.
        std::vector<std::pair<std::string, std::string>> outside;
        for (const char* window : {"mascot", "quick", "main", "appearance", "nowhere"})
            if (window != std::string(c.window)) outside.emplace_back(window, c.page.empty() ? local : c.page);
        if (!c.page.empty()) outside.emplace_back(c.window, "irta://localhost/index.html");
        for (const auto& [window, page] : outside) {
            SCOPED_TRACE(window + " on " + page);
            const auto before = commands::started();
            std::promise<commands::Answer> answered;
            commands::handle(c.command, args, {window, page}, [&](commands::Answer a) { answered.set_value(std::move(a)); });
            // Waits for the answer, so the count of started bodies is compared after the call has
            // finished.
            auto a = answered.get_future().get();
            EXPECT_EQ(a.ok, c.ok);
            EXPECT_EQ(a.ok ? a.value : json(a.error), c.refusal);
            EXPECT_EQ(commands::started(), before) << "a body ran";
        }
    }
    // Each table entry needs a row here: a command added without one makes this fail.
    EXPECT_EQ(seen.size(), commands::table().size());
}
