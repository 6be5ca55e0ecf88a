// The fake PRIMARY selection: whatever the test put in the fake desktop state.
#include "fake_desktop.hpp"
#include "platform/contracts/primary.hpp"

namespace primary {

std::optional<std::string> read() { return fake::desktop().selection; }

}  // namespace primary
