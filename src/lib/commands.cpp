// Routing, argument checks and the worker and blocking pools of the command surface.
#include "lib/commands.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <thread>

namespace commands {

static std::atomic<std::uint64_t> started_count{0};

// Never destroyed: a body still blocked at exit must not hold the process open.
static asio::thread_pool& workers() {
    static auto* pool = new asio::thread_pool(std::max(2u, std::thread::hardware_concurrency()));
    return *pool;
}
static asio::thread_pool& blocking_pool() {
    static auto* pool = new asio::thread_pool(64);
    return *pool;
}

void post_blocking(std::function<void()> work) { asio::post(blocking_pool(), std::move(work)); }

std::uint64_t started() { return started_count.load(); }

std::string argument_text(std::string_view param) {
    return "Неверный аргумент «" + std::string(param) + "»";
}

const Command* route(std::string_view name) {
    for (const auto& c : table()) {
        if (c.name.size() != name.size() || c.name != name) continue;
        return c.body ? &c : nullptr;
    }
    return nullptr;
}

static bool fits(const json* v, Type type) {
    switch (type) {
    case Type::text: return v && v->is_string();
    case Type::boolean: return v && v->is_boolean();
    case Type::number: return v && v->is_number();
    case Type::opt_text: return !v || v->is_null() || v->is_string();
    case Type::any: return v != nullptr;
    case Type::opt_ints:
        if (!v || v->is_null()) return true;
        if (!v->is_array()) return false;
        for (const auto& e : *v) {
            if (e.is_number_unsigned()) {
                if (e.get<std::uint64_t>() > 4294967295ull) return false;
            } else if (!(e.is_number_integer() && e.get<std::int64_t>() >= 0)) {
                return false;
            }
        }
        return true;
    }
    return false;
}

std::optional<std::string> check(const Command& command, const json& args) {
    if (!args.is_object()) return argument_text("args");
    for (const auto& p : command.params) {
        auto it = args.find(std::string(p.name));
        const json* v = it == args.end() ? nullptr : &*it;
        if (!fits(v, p.type)) return argument_text(p.name);
    }
    return std::nullopt;
}

static Answer guarded(const Command& c, const Caller& caller, const json& args) {
    try {
        return c.body(caller, args);
    } catch (...) {
        return fail("Не удалось выполнить команду");
    }
}

void handle(std::string_view name, const json& args, Caller caller, Reply reply) {
    const Command* c = route(name);
    if (!c) return reply(fail(std::string(unknown_text)));
    if (auto error = check(*c, args)) return reply(fail(*error));
    ++started_count;
    if (c->form == Form::sync) return reply(guarded(*c, caller, args));
    asio::post(workers(), [c, args, caller = std::move(caller), reply = std::move(reply)] {
        reply(guarded(*c, caller, args));
    });
}

std::string text(const json& args, std::string_view name) {
    return args.at(std::string(name)).get<std::string>();
}

std::optional<std::string> opt_text(const json& args, std::string_view name) {
    auto it = args.find(std::string(name));
    if (it == args.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::vector<std::uint32_t>> opt_ints(const json& args, std::string_view name) {
    auto it = args.find(std::string(name));
    if (it == args.end() || it->is_null()) return std::nullopt;
    return it->get<std::vector<std::uint32_t>>();
}

}  // namespace commands
