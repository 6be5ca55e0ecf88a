// The fake PRIMARY selection and clipboard: whatever the test put in the fake desktop state.
#include "fake_desktop.hpp"
#include "platform/contracts/primary.hpp"

namespace primary {

std::optional<std::string> read() { return fake::desktop().selection; }
std::optional<std::string> read_clipboard() { return fake::desktop().clipboard; }

}  // namespace primary
