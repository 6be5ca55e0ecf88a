// Files dropped on the quick panel from other applications. WebKitGTK hands the page only their
// addresses, so the shell takes such drops and the host reads the one file for the page.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The page's own limits: photos, and the text files of the tools.
inline constexpr std::size_t photo_drop_bytes = 12'000'000;
inline constexpr std::size_t text_drop_bytes = 44'000;

struct Dropped {
    int files = 0;                      // local files among the addresses; 0 when any was not one
    std::string name;                   // the one file's name
    long long size = -1;                // its size in bytes, -1 when it could not be read
    std::optional<std::string> bytes;   // its content, only when within its limit
};

// Reads a drop's addresses (text/uri-list entries): only file:// addresses of this machine count.
Dropped read_drop(const std::vector<std::string>& uris);
// The panel script that hands the drop to the page's drop rules.
std::string drop_script(const Dropped& drop);
// Both: the panel's script for a drop's addresses (the window table's drop handler). Any thread
// but the main one: it reads the file.
std::string dropped(const std::vector<std::string>& uris);

}  // namespace app
