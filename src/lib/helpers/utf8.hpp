// UTF-8 text helpers: lossy decoding, full Unicode lower-casing, white-space trimming.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace utf8 {

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool valid(std::string_view bytes);
// The code points of well-formed UTF-8, or nothing when the bytes are not.
std::optional<std::u32string> code_points(std::string_view bytes);
// The bytes as UTF-8, every ill-formed sequence replaced by U+FFFD.
std::string lossy(std::string_view bytes);
// Full Unicode lower-casing (one character may become several).
std::string lower(std::string_view text);
// White space (the Unicode White_Space property) removed from both ends.
std::string trim(std::string_view text);
// Number of code points of valid UTF-8 text.
std::size_t length(std::string_view text);

}  // namespace utf8
