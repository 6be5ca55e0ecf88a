// The shared folder: the grant ROOT, `share_folder` and `shared_document`.
#pragma once
#include <optional>
#include <string>
#include <sys/types.h>

#include "lib/frame/commands.hpp"

namespace share59 {

inline constexpr const char* chooser_prompt =
    "Ирта сможет отправлять документы из этой папки по запросу вашего аккаунта";

// The granted folder (canonical path), if any.
std::optional<std::string> root();

// `share_folder`: clears the grant; with `enable` asks for a folder and grants it.
commands::Answer share_folder(const commands::Caller& caller, const commands::json& args);
// `shared_document`: one document of the granted folder, {name, data}.
commands::Answer shared_document(const commands::Caller& caller, const commands::json& args);

// The two halves of a search, apart so the window between them can be examined.
struct Hit {
    std::string name;  // as on disk, invalid UTF-8 replaced
    std::string path;  // folder + "/" + the name's bytes
    dev_t device = 0;
    ino_t inode = 0;
};
struct Search {
    std::optional<Hit> hit;
    std::string error;  // the failure text when there is no hit
};
// Normalises the query and finds the single document it names in the folder's top level.
Search find(const std::string& query, const std::string& folder);
// Opens the hit, checks again that it is still the listed file and the grant still holds
// `folder`, and reads it.
commands::Answer serve(const Hit& hit, const std::string& folder);

}  // namespace share59
