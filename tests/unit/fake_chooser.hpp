// A scripted folder chooser for unit tests.
#pragma once
#include <functional>
#include <string>

#include "platform/contracts/chooser.hpp"

namespace fake_chooser {

// The answer of the next chooser, and work to run while it is "open" (before it answers).
void answer(chooser::Choice choice, std::function<void()> while_open = {});
// How many choosers were shown since the last answer() call, and the last prompt.
int shown();
std::string last_prompt();

}  // namespace fake_chooser
