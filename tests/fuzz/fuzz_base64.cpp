// Base64: a text that decodes encodes back to itself; any bytes round-trip.
#include <cstdint>
#include <string_view>

#include "lib/helpers/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto bytes = base64::decode(input); bytes && base64::encode(*bytes) != input) __builtin_trap();
    auto back = base64::decode(base64::encode(input));
    if (!back || *back != input) __builtin_trap();
    return 0;
}
