// The user's standard folders (XDG user directories) under the host's home folder.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace user_dirs {

// The desktop folder: the configured one, else home/Desktop (which may not exist yet).
std::optional<std::string> desktop();
// The Downloads folder: the configured one, else home/Downloads when that folder exists.
std::optional<std::string> downloads();

// Another folder by its user-dirs key ("DOCUMENTS", "PICTURES", "MUSIC", "VIDEOS"): the
// configured one, else home/`usual` when that folder exists.
std::optional<std::string> folder(std::string_view key, std::string_view usual);

}  // namespace user_dirs
