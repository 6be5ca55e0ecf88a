// The user's standard folders (XDG user directories) under the host's home folder.
#pragma once
#include <optional>
#include <string>

namespace user_dirs {

// The desktop folder: the configured one, else home/Desktop (which may not exist yet).
std::optional<std::string> desktop();
// The Downloads folder: the configured one, else home/Downloads when that folder exists.
std::optional<std::string> downloads();

}  // namespace user_dirs
