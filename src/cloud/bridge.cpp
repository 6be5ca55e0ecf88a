// `relay` and `cloud_api`: both roads to the service, refused on the host before any script
// runs or any process starts unless the caller, the page and the action are the expected ones.
#include "cloud/bridge.hpp"

#include <array>

#include "cloud/stream.hpp"
#include "lib/helpers/config.hpp"
#include "lib/frame/navigation.hpp"
#include "lib/helpers/runner.hpp"
#include "lib/frame/page_scripts.hpp"
#include "platform/contracts/shell.hpp"
#include "lib/helpers/utf8.hpp"

namespace cloud {

using commands::Answer;
using commands::fail;
using commands::json;

// Two commands reach the same service by different roads. relay pastes the request into a script
// and hands it to the "main" window, whose page does the work and answers later by an event;
// cloud_api collects that window's cookies, runs curl on a worker and returns the response text
// itself. Each road has its own action list, and they differ: "expand" exists only for relay,
// "avatar" only for cloud_api. Neither function keeps state between calls.
static constexpr std::array<std::string_view, 10> relay_actions = {
    "connect72", "expand", "skill", "personal", "state", "chat", "sync", "models", "memory", "activity"};
// cloud_api appends the matched name to the service address as it stands, so an entry here has to
// be plain path text.
static constexpr std::array<std::string_view, 11> direct_actions = {
    "chat", "sync", "state", "skill", "models", "memory", "avatar", "profile", "catalog", "activity", "rehearse"};

template <std::size_t N>
static bool listed(const std::array<std::string_view, N>& list, std::string_view action) {
    for (auto a : list)
        if (a == action) return true;
    return false;
}

bool relay_action(std::string_view action) { return listed(relay_actions, action); }
bool direct_action(std::string_view action) { return listed(direct_actions, action); }

// src/cloud/request_handler.js: one function of the service origin and the request.
static constexpr std::string_view handler_function =
#include "cloud/request_handler.inc"
    ;

std::string request_handler(std::string_view service_origin, std::string_view request_json) {
    std::string s;
    s.reserve(handler_function.size() + service_origin.size() + request_json.size() + 8);
    s.append(handler_function).append("(").append(page_scripts::literal(service_origin)).append(",");
    s.append(request_json).append(")");
    return s;
}

Answer relay(const commands::Caller& caller, const json& args) {
    const json& request = args.at("request");
    auto action = request.is_object() ? request.find("action") : request.end();
    if (!request.is_object() || action == request.end() || !action->is_string() ||
        !relay_action(action->get_ref<const std::string&>()))
        return fail("Недоступно");
    if (!shell::exists("main")) return fail("Открой приложение");
    auto address = shell::address("main");
    if (!address || !(navigation::local_main(*address) || navigation::cloud_main(*address)))
        return fail("Войди через основной чат Ирты");
    std::string literal = request.dump(-1, ' ', false, json::error_handler_t::replace);
    if (!shell::hand_script("main", request_handler(config::service_origin(), literal)))
        return fail("Проверь подключение");
    return commands::ok();
}

// Works in one pass over the input, so a backslash added for one character is not escaped again. A
// raw line break would end the setting, hence the two-character forms: a"b followed by a newline
// becomes a\"b\n.
std::string config_quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Debian 12's curl (7.88) refuses configuration lines over 100 KiB and a NUL ends a line; a body
// that would not survive that goes on a second pipe, read by curl as a file, still off the
// argument list.
static constexpr std::size_t config_line_limit = 64 * 1024;
// Ties this code to runner::piped: its second input has to be descriptor 3 in the curl process.
static constexpr const char* side_file = "/dev/fd/3";

// curl's input: the cookies and the body, each a setting of its configuration (or the body on
// the second pipe), so neither ever reaches the argument list.
struct Request {
    std::string input, side;
};
static Request request_of(const std::string& cookies, const std::string& body) {
    std::string quoted = config_quoted(body);
    bool side = quoted.size() > config_line_limit || body.find('\0') != std::string::npos;
    return {"header = \"Cookie: " + config_quoted(cookies) + "\"\n" +
                (side ? std::string("data-binary = \"@") + side_file + "\"\n" : "data-raw = \"" + quoted + "\"\n"),
            side ? body : std::string()};
}
static std::vector<std::string> curl_args(const std::string& address, bool streamed) {
    // A streamed answer is bounded by its silence, not by a total time.
    std::vector<std::string> args = {"-q", "--silent", "--connect-timeout", "8"};
    if (streamed) args.push_back("--no-buffer");
    else args.insert(args.end(), {"--max-time", "125"});
    args.insert(args.end(), {"--header", "Content-Type: application/json", "--config", "-", address});
    return args;
}

// On a blocking worker: one curl run with the cookies and the body on its input only.
static Answer post(const std::string& address, const std::string& cookies, const std::string& body) {
    Request request = request_of(cookies, body);
    auto run = runner::piped(runner::Tool::curl, curl_args(address, false), request.input, request.side);
    if (!run) return fail("Нет подключения");
    if (!run->fed || !runner::success(run->status)) return fail("Нет связи");
    if (!utf8::valid(run->out)) return fail("Ответ не получен");
    return commands::ok(std::move(run->out));
}

// On a blocking worker: the same call with its lines handed to the page as they come; the answer
// is what followed the last line.
static Answer post_streamed(const commands::Caller& caller, const std::string& id, const std::string& address,
                            const std::string& cookies, const std::string& body) {
    Request request = request_of(cookies, body);
    stream::Run r{runner::Tool::curl, curl_args(address, true), std::move(request.input), std::move(request.side),
                  caller.label, caller.address, std::string(stream_function), id};
    stream::Outcome out = stream::run(r);
    switch (out.end) {
    case stream::End::stopped:
    case stream::End::gone: return commands::ok("");
    case stream::End::not_started: return fail("Нет подключения");
    case stream::End::taken: return fail("Запрос отклонён");
    case stream::End::over:
    case stream::End::broken: return fail("Ответ не получен");
    case stream::End::silent: return fail("Нет связи");
    case stream::End::done: break;
    }
    if (!out.fed || !runner::success(out.status)) return fail("Нет связи");
    return commands::ok(std::move(out.rest));
}

Answer cloud_api(const commands::Caller& caller, const json& args) {
    std::string action = commands::text(args, "action");
    std::string body = commands::text(args, "body");
    auto streamed = commands::opt_text(args, "stream");
    auto stop = commands::opt_text(args, "stop");
    if (!direct_action(action) || body.size() > body_limit) return fail("Запрос отклонён");
    if (streamed && stop) return fail("Запрос отклонён");
    if (stop) {
        if (!stream::valid_id(*stop)) return fail("Запрос отклонён");
        stream::stop(caller.label, *stop);
        return commands::ok("");
    }
    if (streamed && (action != "chat" || !stream::valid_id(*streamed))) return fail("Запрос отклонён");

    const std::string address = config::service_origin() + "/api/" + action;
    auto cookies = shell::cookies("main", address);
    if (!cookies) return fail("Войди в аккаунт");
    std::string joined;
    for (const auto& c : *cookies) {
        if (!joined.empty()) joined += "; ";
        joined += c.name + "=" + c.value;
    }
    if (joined.empty() || joined.find_first_of("\r\n") != std::string::npos) return fail("Войди в аккаунт");

    try {
        if (streamed)
            return commands::blocking([&] { return post_streamed(caller, *streamed, address, joined, body); });
        return commands::blocking([&] { return post(address, joined, body); });
    } catch (...) {
        return fail("Нет связи");
    }
}

}  // namespace cloud
