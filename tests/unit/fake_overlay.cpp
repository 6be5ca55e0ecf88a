// The fake pointer overlay: every call is recorded.
#include "fake_screen.hpp"
#include "platform/contracts/overlay.hpp"

namespace screen {

void plane75(const unsigned char* image, std::size_t, double x, double y, double display_height, double scale) {
    std::lock_guard l(fake::screen().lock);
    fake::screen().overlay.push_back({image != nullptr, x, y, display_height, scale});
}

std::span<const unsigned char> arrow_picture() {
    static const unsigned char png[] = {0x89, 'P', 'N', 'G'};
    return png;
}

}  // namespace screen
