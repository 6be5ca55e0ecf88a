// Standard Base64 (A–Z, a–z, 0–9, "+", "/", "=" fill), strict on decoding.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace base64 {

std::string encode(std::string_view bytes);
// Nothing unless the text is canonical: full quads, "=" only as the closing fill, unused bits zero.
std::optional<std::string> decode(std::string_view text);

}  // namespace base64
