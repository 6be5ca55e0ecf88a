// No overlay to show; the picture is empty.
#include "platform/contracts/overlay.hpp"

namespace screen {

void plane75(const unsigned char*, std::size_t, double, double, double, double) {}
std::span<const unsigned char> arrow_picture() { return {}; }

}  // namespace screen
