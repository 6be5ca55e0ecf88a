// Routing, argument checks and the worker and blocking pools of the command surface.
#include "lib/frame/commands.hpp"

#include "lib/frame/navigation.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace commands {

static std::atomic<std::uint64_t> started_count{0};

namespace {

// A pool that runs at most `limit` tasks at once, not counting tasks that wait in `blocking`:
// a waiting task gives up its place, and a thread is added when queued work would otherwise
// have to wait for it. Threads beyond `limit` that find no work end.
struct Pool {
    std::size_t limit;
    std::mutex lock;
    std::condition_variable work_came;
    std::deque<std::function<void()>> queue;
    std::size_t idle = 0;     // threads waiting for work, or started and not yet at work
    std::size_t running = 0;  // threads running a task and not waiting in `blocking`

    explicit Pool(std::size_t most) : limit(most) {}

    // With the lock held: start a thread when the queue holds more than the idle threads take.
    void grow() {
        if (queue.size() <= idle || running + idle >= limit) return;
        ++idle;
        try {
            std::thread([this] { serve(); }).detach();
        } catch (...) {
            --idle;  // no thread to spare: the work waits for one that frees
        }
    }

    void post(std::function<void()> task) {
        std::lock_guard l(lock);
        queue.push_back(std::move(task));
        grow();
        work_came.notify_one();
    }

    void serve() {
        std::unique_lock l(lock);
        for (;;) {
            while (queue.empty()) {
                if (idle > limit) {
                    --idle;
                    return;
                }
                work_came.wait(l);
            }
            auto task = std::move(queue.front());
            queue.pop_front();
            --idle;
            ++running;
            l.unlock();
            try {
                task();
            } catch (...) {
                // A task answers its own failures; nothing may end the thread.
            }
            task = nullptr;
            l.lock();
            --running;
            ++idle;
        }
    }

    void step_aside() {
        std::lock_guard l(lock);
        --running;
        grow();
    }

    void step_back() {
        std::lock_guard l(lock);
        ++running;
    }
};

// Never destroyed: a body still blocked at exit must not hold the process open.
Pool& workers() {
    static auto* pool = new Pool(std::max(2u, std::thread::hardware_concurrency()));
    return *pool;
}
// Blocking work waits for the user (choosers) or for other programs: every piece starts at once.
Pool& blocking_pool() {
    static auto* pool = new Pool(4096);
    return *pool;
}

thread_local bool on_worker = false;

}  // namespace

void post_blocking(std::function<void()> work) { blocking_pool().post(std::move(work)); }

Waiting::Waiting() : worker(on_worker) {
    if (worker) workers().step_aside();
}
Waiting::~Waiting() {
    if (worker) workers().step_back();
}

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
    case Type::opt_boolean: return !v || v->is_null() || v->is_boolean();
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

bool admitted(const Command& command, const Caller& caller) {
    const Callers& who = command.callers;
    if (caller.label != who.window) return false;
    switch (who.page) {
    case Page::any: return true;
    case Page::local_client: return navigation::local_main(caller.address);
    case Page::quick_panel: return navigation::quick_page(caller.address);
    }
    return false;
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
    if (!admitted(*c, caller)) return reply(c->callers.refusal);
    caller.order = ++started_count;
    if (c->form == Form::sync) return reply(guarded(*c, caller, args));
    workers().post([c, args, caller = std::move(caller), reply = std::move(reply)] {
        on_worker = true;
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
