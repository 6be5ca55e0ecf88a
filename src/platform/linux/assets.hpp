// The embedded page files and their content types.
#pragma once
#include <optional>
#include <string_view>

namespace assets {

// The embedded file at a path under the page root ("index.html", "client/app.html").
std::optional<std::string_view> find(std::string_view path);
std::string_view mime(std::string_view path);
// The content security policy sent with a page or a script, or "" when the file carries none.
std::string_view policy(std::string_view path);

}  // namespace assets
