// Reading addresses without the desktop's libraries: the generic syntax with strict escapes, dot
// segments removed, hosts decoded and internationalised names in their ASCII form.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace uri {

struct Parts {
    std::string scheme;  // lower case
    bool authority = false;
    std::string host;    // decoded; IPv6 literals without brackets; case as given for ASCII names
    int port = -1;       // -1: none given
    std::string path;    // unreserved escapes decoded, others in upper case, dot segments removed
};

// Nothing unless the text is an absolute address that reads cleanly: a scheme, and no broken
// escape, port or host anywhere. The text ends at a NUL, as it would for the window system.
std::optional<Parts> parse(std::string_view text);

// The local path a file: address names, only when its host is empty or localhost; nothing for
// a fragment, a broken or NUL escape, an escaped slash or a relative path.
std::optional<std::string> file_path(std::string_view text);

}  // namespace uri
