// The command surface: the 22 names, their argument checks, routing and the two pools.
#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace commands {

using json = nlohmann::json;

// The calling window, given by the shell; a page cannot name another window.
struct Caller {
    std::string label;
    std::string address;  // the window's page address at the moment of the call
    std::uint64_t order = 0;  // when the call arrived: bodies may start in another order
};

// A success value (null when there is nothing to return) or an error text, never both.
struct Answer {
    bool ok = true;
    json value;          // ok: the value
    std::string error;   // not ok: the text the page gets
};
inline Answer ok(json value = nullptr) { return {true, std::move(value), {}}; }
inline Answer fail(std::string text) { return {false, nullptr, std::move(text)}; }

// Called exactly once, from any thread.
using Reply = std::function<void(Answer)>;

enum class Type { text, boolean, number, opt_text, opt_boolean, opt_ints, any };
enum class Form { async, sync };

struct Param {
    std::string_view name;
    Type type;
};

using Body = Answer (*)(const Caller&, const json& args);

// The page a calling window must show at the moment of the call.
enum class Page { any, local_client, quick_panel };

// Who may call a command: the window and the page it must show. Any other caller gets the
// refusal, after the argument checks and before the body runs.
struct Callers {
    std::string_view window;
    Page page;
    Answer refusal;
};

struct Command {
    std::string_view name;
    Form form;
    std::vector<Param> params;
    Callers callers;
    Body body;  // nullptr while the command is not built: it is then unknown
};

inline constexpr std::string_view unknown_text = "Неизвестная команда";
std::string argument_text(std::string_view param);

// The command table (src/app/command_table.cpp), in the handler's order.
const std::vector<Command>& table();

// The built command of that exact name, or nullptr.
const Command* route(std::string_view name);
// The argument error text, or nothing when every argument has its declared type.
std::optional<std::string> check(const Command& command, const json& args);
// Whether the command's callers column names this caller.
bool admitted(const Command& command, const Caller& caller);
// Routes one call: rejects unknown names and bad arguments before any body runs;
// synchronous bodies answer before this returns, asynchronous ones later on a worker.
void handle(std::string_view name, const json& args, Caller caller, Reply reply);

// Runs work on the blocking pool and waits for its result; for asynchronous bodies. While it
// waits, the calling body gives its place among the workers to other commands.
void post_blocking(std::function<void()> work);
struct Waiting {
    Waiting();
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    bool worker;
};
template <class F>
auto blocking(F&& work) -> decltype(work()) {
    using R = decltype(work());
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
    auto result = task->get_future();
    post_blocking([task] { (*task)(); });
    Waiting aside;
    return result.get();
}

// Bodies started since the process began (the test inspection channel reports it).
std::uint64_t started();

// The row of a sub-action table (rows with a `name`) of that name, or nullptr: bodies walk such
// a table instead of comparing their action argument in a chain.
template <class Row, std::size_t N>
const Row* sub_action(const Row (&rows)[N], std::string_view name) {
    for (const Row& r : rows)
        if (r.name == name) return &r;
    return nullptr;
}

// Typed readers for arguments that passed `check`.
std::string text(const json& args, std::string_view name);
std::optional<std::string> opt_text(const json& args, std::string_view name);
std::optional<std::vector<std::uint32_t>> opt_ints(const json& args, std::string_view name);

}  // namespace commands
