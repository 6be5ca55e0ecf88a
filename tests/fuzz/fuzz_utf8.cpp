// UTF-8: the strict decoder, the check and the lossy decoder agree on every input.
#include <cstdint>
#include <string_view>

#include "lib/helpers/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    bool valid = utf8::valid(input);
    auto points = utf8::code_points(input);
    if (valid != points.has_value()) __builtin_trap();
    std::string lossy = utf8::lossy(input);
    if (!utf8::valid(lossy) || (valid && lossy != input)) __builtin_trap();
    if (valid && utf8::length(input) != points->size()) __builtin_trap();
    utf8::lower(lossy);
    utf8::trim(lossy);
    return 0;
}
