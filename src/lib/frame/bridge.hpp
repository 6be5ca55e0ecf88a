// One message a page posts to the invoke bridge, read and checked without GTK: the message
// handler and the fuzzer share it. Nothing a page sends makes it throw.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace bridge {

using json = nlohmann::json;

// A message larger than this is refused before it is parsed.
inline constexpr std::size_t message_limit = 64u << 20;
// Deeper arrays and objects are refused: copying and writing JSON recurse once per level.
inline constexpr std::size_t deepest = 256;

inline constexpr std::string_view refused_text = "Недоступно";
inline constexpr std::string_view too_large_text = "Слишком большой запрос";

// `irtaBridge.invoke(name, args)`: args is always an object here.
struct Invoke {
    std::string name;
    json args;
};

// `irtaBridge.emit(target, event, payload)`.
struct Emit {
    std::string target;
    std::string event;
    json payload;
};

struct Refused {
    std::string_view text;
};

using Message = std::variant<Refused, Invoke, Emit>;

// `text` is the posted string, `token` the secret of the window's page API.
Message read(std::string_view text, std::string_view token) noexcept;

// Whether arrays and objects in this JSON text nest deeper than `deepest`.
bool too_deep(std::string_view text);

}  // namespace bridge
