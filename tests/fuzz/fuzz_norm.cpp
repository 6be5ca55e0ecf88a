// Catalog name normalisation: any bytes give valid UTF-8 that normalises to itself.
#include <cstdint>
#include <string_view>

#include "catalog/catalog.hpp"
#include "lib/helpers/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string n = catalog::norm(input);
    if (!utf8::valid(n)) __builtin_trap();
    if (catalog::norm(n) != n) __builtin_trap();
    catalog::lower_extension(std::string(input));
    return 0;
}
