// Reading bridge messages: size, nesting, JSON shape, token and kind, each member's type.
#include "lib/frame/bridge.hpp"

namespace bridge {

bool too_deep(std::string_view text) {
    std::size_t depth = 0;
    bool quoted = false, escaped = false;
    for (char c : text) {
        if (quoted) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') quoted = false;
            continue;
        }
        if (c == '"') quoted = true;
        else if (c == '[' || c == '{') {
            if (++depth > deepest) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The member of that name when it has the wanted type; nullptr when absent or of another type.
static const json* string_member(const json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? &*it : nullptr;
}

static Message parse(std::string_view text, std::string_view token) {
    if (text.size() > message_limit) return Refused{too_large_text};
    if (too_deep(text)) return Refused{refused_text};
    json message = json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return Refused{refused_text};
    const json* given = string_member(message, "token");
    const json* kind = string_member(message, "kind");
    if (!given || token.empty() || given->get_ref<const std::string&>() != token || !kind) return Refused{refused_text};

    const std::string& k = kind->get_ref<const std::string&>();
    if (k == "invoke") {
        const json* name = string_member(message, "name");
        auto args = message.find("args");
        if (!name) return Refused{refused_text};
        if (args == message.end()) return Invoke{name->get<std::string>(), json::object()};
        if (!args->is_object()) return Refused{refused_text};
        return Invoke{name->get<std::string>(), std::move(*args)};
    }
    if (k == "emit") {
        const json* target = string_member(message, "target");
        const json* event = string_member(message, "event");
        if (!target || !event) return Refused{refused_text};
        auto payload = message.find("payload");
        return Emit{target->get<std::string>(), event->get<std::string>(),
                    payload == message.end() ? json(nullptr) : std::move(*payload)};
    }
    return Refused{refused_text};
}

Message read(std::string_view text, std::string_view token) noexcept {
    try {
        return parse(text, token);
    } catch (...) {
        // Only memory can run out here; the page gets a refusal, the host goes on.
        return Refused{refused_text};
    }
}

}  // namespace bridge
