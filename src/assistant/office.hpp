// Office documents found by a file search: read, and written back as a new copy beside them.
#pragma once
#include "lib/frame/commands.hpp"

namespace assistant {

// `office_file`: with `data` null the document's Base64; with `data` a new copy beside it.
commands::Answer office_file(const commands::Caller& caller, const commands::json& args);

}  // namespace assistant
