// No hint popup can be shown.
#include "platform/contracts/tip.hpp"

namespace tip {

std::optional<Size> prepare(std::string_view) { return std::nullopt; }
void show_at(int, int) {}
void hide() {}

}  // namespace tip
