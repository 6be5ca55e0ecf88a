// Files opened with the application, waiting for the quick panel.
#pragma once
#include <optional>
#include <string>

namespace assistant {

// Keeps the latest file opened with the application (one slot; latest wins).
void receive_file(std::string path);
// Takes the waiting file, once.
std::optional<std::string> take_file();

}  // namespace assistant
