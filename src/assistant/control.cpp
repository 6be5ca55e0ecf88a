// The checks of control_ui, its dispatch table, and the link rules of `site` and `search`.
#include "assistant/control.hpp"

#include "assistant/links.hpp"
#include "lib/helpers/runner.hpp"
#include "platform/contracts/shell.hpp"

namespace assistant {

namespace {

using commands::Answer;
using commands::fail;

constexpr std::string_view no_such = "Нет такой команды";
constexpr std::string_view not_pressed =
    "Не удалось однозначно определить кнопку. Укажи окно и точное название. "
    "На Mac проверь «Универсальный доступ» и «Автоматизацию».";

// Holds references to control_ui's arguments and locals, so it is valid only while the handler
// runs and must not be stored.
struct Request {
    const commands::Caller& caller;
    const std::string& op;
    const std::string& value;
    const std::string& target;
};

// The browser receives the serialized form of the parsed URL, not the typed text, so what was
// checked is exactly what is opened.
Answer open_link(std::string_view text) {
    auto url = links::parse(text);
    if (!url || !links::is_site(*url)) return fail("Нужен адрес сайта");
    if (!runner::detached(runner::Tool::open, {links::serialize(*url)})) return fail("Не удалось запустить браузер");
    return commands::ok("Ссылка передана браузеру.");
}

Answer site(const Request& r) {
    std::string_view rest = r.value;
    constexpr std::string_view prefix = "https://";
    while (rest.substr(0, prefix.size()) == prefix) rest.remove_prefix(prefix.size());
    std::string link = std::string(prefix) + std::string(rest);
    if (!links::parse(link)) return fail("Проверь адрес");
    return open_link(link);
}

Answer search(const Request& r) {
    // Encoding turns & and # in the query into %26 and %23, so they cannot end the text parameter.
    return open_link(std::string(links::search_endpoint) + "?text=" + links::form_encode(r.value));
}

// Pressing and browser keys: the panel steps aside so the user's application is in front again.
Answer through_helper(const Request& r) {
    shell::hide(r.caller.label);
    bool done = false;
    try {
        // The helper takes value, target, op in that order, which differs from the field order of
        // Request.
        done = commands::blocking([&] { return runner::watched(runner::Tool::ui, {r.value, r.target, r.op}); });
    } catch (...) {
        // An exception counts as a failed press, so control still reaches shell::show and the
        // panel does not stay hidden.
        done = false;
    }
    shell::show(r.caller.label);
    if (!done) return fail(std::string(not_pressed));
    return commands::ok("Действие выполнено.");
}

bool browser_key(std::string_view v) { return v == "tab" || v == "back" || v == "forward" || v == "refresh"; }

// A null value_ok means the operation adds no check of its own to those control_ui makes for all
// of them.
struct Operation {
    std::string_view op;
    bool helper;  // runs the interface helper: `value` and `target` must not look like options
    bool (*value_ok)(std::string_view);
    Answer (*run)(const Request&);
};

const Operation operations[] = {
    {"click", true, nullptr, through_helper},
    {"nav", true, browser_key, through_helper},
    {"site", false, nullptr, site},
    {"search", false, nullptr, search},
};

}  // namespace

Answer control_ui(const commands::Caller& caller, const commands::json& args) {
    std::string op = commands::text(args, "op");
    std::string value = commands::text(args, "value");
    std::string target = commands::text(args, "target");
    if (value.empty() || value.size() > value_limit || target.size() > target_limit ||
        value.find('\0') != std::string::npos || target.find('\0') != std::string::npos)
        return fail(std::string(unclear_text));
    for (const auto& o : operations) {
        if (o.op != op) continue;
        if (o.value_ok && !o.value_ok(value)) return fail(std::string(no_such));
        if (o.helper && (value[0] == '-' || (!target.empty() && target[0] == '-'))) return fail(std::string(no_such));
        return o.run({caller, op, value, target});
    }
    return fail(std::string(no_such));
}

}  // namespace assistant
