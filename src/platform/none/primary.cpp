// No selection to read.
#include "platform/contracts/primary.hpp"

namespace primary {

std::optional<std::string> read() { return std::nullopt; }
std::optional<std::string> read_clipboard() { return std::nullopt; }

}  // namespace primary
