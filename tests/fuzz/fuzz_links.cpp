// Web links: a parsed address serialises to a text that parses back to the same text.
#include <cstdint>
#include <string_view>

#include "assistant/links.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    links::form_encode(input);
    auto url = links::parse(input);
    if (!url) return 0;
    links::is_site(*url);
    std::string once = links::serialize(*url);
    auto again = links::parse(once);
    if (!again || links::serialize(*again) != once) __builtin_trap();
    return 0;
}
