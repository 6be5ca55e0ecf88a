// Files opened with the application, waiting for the quick panel: the FILE slot and `incoming`.
#pragma once
#include <optional>
#include <string>

#include "lib/frame/commands.hpp"

namespace assistant {

// Keeps the latest file opened with the application (one slot; latest wins), shows the quick
// panel and asks its page to import the file. Runs on the main thread.
void receive_file(std::string path);
// Takes the waiting file, once.
std::optional<std::string> take_file();

inline constexpr const char* import_script = "window.importIrta?.()";

// `incoming`: the waiting file's name and Base64 content, null when none waits.
commands::Answer incoming(const commands::Caller& caller, const commands::json& args);

}  // namespace assistant
