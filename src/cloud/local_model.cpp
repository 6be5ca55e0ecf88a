// `local_model`: one curl run per request to the loopback model server, refused before any
// process starts unless the address is one the page could have been allowed to set.
#include "cloud/local_model.hpp"

#include "cloud/bridge.hpp"
#include "cloud/stream.hpp"
#include "lib/helpers/runner.hpp"
#include "lib/helpers/utf8.hpp"

namespace cloud {

using commands::Answer;
using commands::fail;
using commands::json;

static constexpr std::string_view refused_text = "Запрос отклонён";
static constexpr std::string_view unreachable_text = "Сервер модели не отвечает. Проверь, что он запущен, и адрес в настройках.";
static constexpr std::string_view long_text = "Ответ сервера модели слишком большой.";
static constexpr std::size_t address_limit = 2048;
static constexpr std::size_t list_limit = 1 << 20;  // a models reply, whole

// One to `most` ASCII digits. An empty part is refused, and the length cap lets callers pass the
// text to std::stoi without overflow: at most 999 for an address part, 99999 for a port.
static bool digits(std::string_view s, std::size_t most) {
    if (s.empty() || s.size() > most) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// 127.a.b.c, each part a decimal number up to 255.
static bool loopback_v4(std::string_view host) {
    int parts = 0;
    while (true) {
        std::size_t dot = host.find('.');
        std::string_view part = host.substr(0, dot);
        if (!digits(part, 3) || std::stoi(std::string(part)) > 255) return false;
        if (parts == 0 && part != "127") return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return parts == 4;
}

static bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::optional<LocalPath> local_address(std::string_view address) {
    constexpr std::string_view scheme = "http://";
    if (address.size() > address_limit || address.substr(0, scheme.size()) != scheme) return std::nullopt;
    address.remove_prefix(scheme.size());
    std::size_t slash = address.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view authority = address.substr(0, slash), path = address.substr(slash);
    // the host, then an optional port
    std::string_view host = authority, port;
    // Brackets are handled first because an IPv6 address has colons of its own: "[::1]:8080"
    // splits into host "[::1]" and port "8080". A colon with nothing after it is refused in both
    // forms, so an empty port below means none was given.
    if (authority.substr(0, 1) == "[") {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            port = after.substr(1);
            if (port.empty()) return std::nullopt;
        }
    } else if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty()) return std::nullopt;
    }
    if (!port.empty() && (!digits(port, 5) || std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535))
        return std::nullopt;
    // The host must match whole, so "user@localhost" fails all three tests.
    if (!(host == "localhost" || host == "[::1]" || loopback_v4(host))) return std::nullopt;
    // Query and fragment marks, spaces, quotes and backslashes are all refused here. A percent
    // sign passes undecoded, so the suffix tests below see the path as written.
    for (char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
                     c == '_' || c == '~' || c == '-' || c == '%';
        if (!plain) return std::nullopt;
    }
    if (ends_with(path, "/models")) return LocalPath::models;
    if (ends_with(path, "/chat/completions")) return LocalPath::chat;
    return std::nullopt;
}

// curl's arguments: the address on its configuration input, the body on the second pipe; the
// status written after the body on a line of its own.
static std::vector<std::string> curl_args(LocalPath path, bool streamed) {
    // -q has to come first for curl to skip its default configuration file. --proto "=http" limits
    // the transfer to plain http. curl itself turns the two characters \n of --write-out into a
    // newline, which is what reply_of splits on.
    std::vector<std::string> args = {"-q", "--silent", "--noproxy", "*", "--proto", "=http", "--connect-timeout", "5",
                                     "--write-out", "\\n%{http_code}", "--config", "-"};
    if (path == LocalPath::models) {
        args.insert(args.end(), {"--max-time", "20"});
    } else {
        // The empty Expect header stops curl from sending "Expect: 100-continue" with a larger
        // body and waiting for the server's go-ahead.
        args.insert(args.end(), {"--header", "Content-Type: application/json", "--header", "Expect:"});
        // A streamed run gets no total time; stream::run passes the runner a silence limit
        // instead.
        if (streamed) args.push_back("--no-buffer");
        else args.insert(args.end(), {"--max-time", "600"});
    }
    return args;
}
static std::string curl_input(const std::string& address, LocalPath path) {
    std::string input = "url = \"" + config_quoted(address) + "\"\n";
    // The data setting makes the request a POST, and data-binary sends the bytes unaltered,
    // newlines included. Without it curl sends a GET.
    if (path == LocalPath::chat) input += "data-binary = \"@/dev/fd/3\"\n";
    return input;
}

// The answer from what curl wrote: the body, a newline, the status.
static Answer reply_of(std::string_view out) {
    // Split at the last newline because the body may hold others: "{}\n\n200" gives body "{}\n"
    // and code "200". On a streamed run the newline written before the status completes the final
    // line, so what is left is a bare "200" and the body is empty.
    std::size_t nl = out.rfind('\n');
    std::string_view code = nl == std::string_view::npos ? out : out.substr(nl + 1);
    std::string_view body = nl == std::string_view::npos ? std::string_view() : out.substr(0, nl);
    // curl writes 000 when it got no HTTP response. Other statuses, 404 or 500 included, are
    // passed on in the answer.
    if (code.size() != 3 || !digits(code, 3) || code == "000") return fail(std::string(unreachable_text));
    if (!utf8::valid(body)) return fail(std::string(long_text));
    return commands::ok(json{{"status", std::stoi(std::string(code))}, {"text", std::string(body)}});
}

static Answer whole(const std::string& address, LocalPath path, const std::string& body) {
    auto run = runner::piped(runner::Tool::curl, curl_args(path, false), curl_input(address, path), body);
    if (!run) return fail(std::string(unreachable_text));
    // curl runs without --fail, so an HTTP error status alone still exits with success and goes on
    // to reply_of.
    if (!run->fed || !runner::success(run->status)) return fail(std::string(unreachable_text));
    if (run->out.size() > (path == LocalPath::models ? list_limit : stream::total_limit)) return fail(std::string(long_text));
    return reply_of(run->out);
}

static Answer streamed(const commands::Caller& caller, const std::string& id, const std::string& address,
                       const std::string& body) {
    stream::Run r{runner::Tool::curl, curl_args(LocalPath::chat, true), curl_input(address, LocalPath::chat), body,
                  caller.label, caller.address, std::string(local_stream_function), id};
    stream::Outcome out = stream::run(r);
    // A stopped run, or one whose page went away, answers with status 0 and empty text, just as
    // the `stop` request itself does.
    switch (out.end) {
    case stream::End::stopped:
    case stream::End::gone: return commands::ok(json{{"status", 0}, {"text", ""}});
    case stream::End::taken: return fail(std::string(refused_text));
    case stream::End::over:
    case stream::End::broken: return fail(std::string(long_text));
    case stream::End::not_started:
    case stream::End::silent: return fail(std::string(unreachable_text));
    case stream::End::done: break;
    }
    if (!out.fed || !runner::success(out.status)) return fail(std::string(unreachable_text));
    return reply_of(out.rest);
}

Answer local_model(const commands::Caller& caller, const json& args) {
    std::string address = commands::text(args, "address");
    auto body = commands::opt_text(args, "body");
    auto id = commands::opt_text(args, "stream");
    auto stop = commands::opt_text(args, "stop");
    // A stop is settled before the address is checked and starts no process. The result of
    // stream::stop is dropped, so an id with no run gets the same answer. The caller's label is
    // part of the lookup, so only runs under that label can be reached.
    if (stop) {
        if (id || !stream::valid_id(*stop)) return fail(std::string(refused_text));
        stream::stop(caller.label, *stop);
        return commands::ok(json{{"status", 0}, {"text", ""}});
    }
    auto path = local_address(address);
    if (!path) return fail(std::string(refused_text));
    // the list is asked for with nothing; a question with its body, streamed or whole
    if (*path == LocalPath::models ? (body || id) : (!body || body->empty() || body->size() > body_limit))
        return fail(std::string(refused_text));
    if (id && !stream::valid_id(*id)) return fail(std::string(refused_text));
    try {
        // body is present here: an id with the models path, or a chat without a body, was refused
        // above.
        if (id) return commands::blocking([&] { return streamed(caller, *id, address, *body); });
        return commands::blocking([&] { return whole(address, *path, body.value_or("")); });
    } catch (...) {
        return fail(std::string(unreachable_text));
    }
}

}  // namespace cloud
