// The streamed run: the child's reads cut into complete lines on the worker that waits for it,
// each batch handed to the page's main thread as one script; stops come through an eventfd the
// run itself polls, so only the thread that reaps the child ever signals it.
#include "cloud/stream.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "lib/frame/page_scripts.hpp"
#include "lib/helpers/utf8.hpp"
#include "platform/contracts/shell.hpp"

namespace stream {

using namespace std::chrono_literals;

// Only a whole positive number of milliseconds overrides the default: "500" gives 500 ms, while
// "500ms", "0" and an empty value fall back to 90 seconds.
std::chrono::milliseconds silence() {
    if (const char* env = std::getenv("IRTA_STREAM_SILENCE_MS")) {
        char* end = nullptr;
        long ms = std::strtol(env, &end, 10);
        if (end && *end == '\0' && ms > 0) return std::chrono::milliseconds(ms);
    }
    return 90s;
}

// With no newline allowed in an id, a "label\nid" key can be split in one way only.
bool valid_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

namespace {

// Guards the map and the life of the descriptors in it: stop writes under this lock and run closes
// under it, so a stop cannot write to a number already closed or reused.
std::mutex runs_lock;
std::map<std::string, int>& runs() {  // "label\nid": the run's stop descriptor
    static std::map<std::string, int> r;
    return r;
}

std::string key(std::string_view label, std::string_view id) {
    return std::string(label) + "\n" + std::string(id);
}

std::string_view document(std::string_view address) { return address.substr(0, address.find('#')); }

// The page is checked again at most this often: a hash route keeps it, a load replaces it.
constexpr auto page_check = 200ms;

}  // namespace

bool stop(std::string_view label, std::string_view id) {
    std::lock_guard lock(runs_lock);
    auto it = runs().find(key(label, id));
    if (it == runs().end()) return false;
    const std::uint64_t one = 1;
    return write(it->second, &one, sizeof one) == sizeof one;
}

Outcome run(const Run& r) {
    Outcome out;
    const std::string name = key(r.label, r.id);
    int halt = -1;
    {
        // Looking up and inserting under one hold keeps two runs with the same label and id from
        // both starting.
        std::lock_guard lock(runs_lock);
        if (runs().count(name)) {
            out.end = End::taken;
            return out;
        }
        halt = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (halt < 0) return out;
        runs()[name] = halt;
    }

    std::string carry;
    std::size_t total = 0;
    End verdict = End::done;
    auto checked = std::chrono::steady_clock::time_point{};
    // Each batch becomes a script such as window.f?.("id",["line"]); the ?. makes it do nothing on
    // a page that lacks the function.
    const std::string head = "window." + r.function + "?.(" + page_scripts::literal(r.id) + ",";
    auto here = [&] {
        auto now = std::chrono::steady_clock::now();
        // Within 200 ms of the last check the page is taken to be the same without asking the
        // shell.
        if (now - checked < page_check) return true;
        checked = now;
        auto address = shell::address(r.label);
        return address && document(*address) == document(r.address);
    };
    auto take = [&](std::string_view chunk) {
        total += chunk.size();
        if (total > total_limit) return verdict = End::over, false;
        carry.append(chunk);
        // Cutting at the last newline means UTF-8 is checked on whole lines, since a read may end
        // in the middle of a character. With "a\n\nb\nc" in carry, the page gets ["a","b"], the
        // empty line is dropped and "c" waits for the next read.
        const std::size_t last = carry.rfind('\n');
        if (last == std::string::npos) {
            if (carry.size() > line_limit) return verdict = End::over, false;
            return true;
        }
        if (carry.size() - last - 1 > line_limit) return verdict = End::over, false;
        std::string_view whole(carry.data(), last);
        if (!utf8::valid(whole)) return verdict = End::broken, false;
        nlohmann::json lines = nlohmann::json::array();
        for (std::size_t at = 0; at <= whole.size();) {
            std::size_t nl = whole.find('\n', at);
            if (nl == std::string_view::npos) nl = whole.size();
            if (nl - at > line_limit) return verdict = End::over, false;
            if (nl > at) lines.push_back(std::string(whole.substr(at, nl - at)));
            at = nl + 1;
        }
        // whole is a view into carry, so the erase has to wait until the lines have been copied
        // out.
        carry.erase(0, last + 1);
        if (!here()) return verdict = End::gone, false;
        if (lines.empty()) return true;
        if (!shell::hand_script(r.label, head + lines.dump() + ")")) return verdict = End::gone, false;
        return true;
    };

    // Nothing may leave the reader: the runner must get its answer to kill and reap the child.
    std::function<bool(std::string_view)> guarded = [&](std::string_view chunk) {
        try {
            return take(chunk);
        } catch (...) {
            verdict = End::broken;
            return false;
        }
    };
    auto child = runner::streamed(r.tool, r.args, r.input, r.side, halt, silence(), guarded);
    {
        std::lock_guard lock(runs_lock);
        runs().erase(name);
        close(halt);
    }
    if (!child) return out;
    out.status = child->status;
    out.fed = child->fed;
    switch (child->ended) {
    case runner::Ended::exited: out.end = End::done; break;
    // The runner reports refused when the reader returned false; verdict holds the reason set just
    // before.
    case runner::Ended::refused: out.end = verdict; break;
    case runner::Ended::halted: out.end = End::stopped; break;
    case runner::Ended::silent: out.end = End::silent; break;
    }
    // The tail after the last newline was not validated by take, so it is checked here before it
    // becomes rest.
    if (out.end == End::done && !utf8::valid(carry)) out.end = End::broken;
    if (out.end == End::done) out.rest = std::move(carry);
    return out;
}

}  // namespace stream
