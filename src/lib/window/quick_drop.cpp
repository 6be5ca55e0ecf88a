// Reads the one file of a drop on the quick panel, bounded by the page's limit for its kind.
#include "lib/window/quick_drop.hpp"

#include <sys/stat.h>

#include "lib/helpers/base64.hpp"
#include "lib/helpers/file_io.hpp"
#include "lib/frame/page_scripts.hpp"
#include "lib/helpers/uri.hpp"
#include "lib/helpers/utf8.hpp"

namespace app {

static bool photo_name(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    for (std::string_view end : {".png", ".jpg", ".jpeg", ".webp"})
        if (lower.ends_with(end)) return true;
    return false;
}

// The last name of a path, as a file manager shows it; "/" for the root.
static std::string base_name(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") return path;
    return path.substr(path.rfind('/') + 1);
}

Dropped read_drop(const std::vector<std::string>& uris) {
    Dropped drop;
    std::optional<std::string> path;
    for (const auto& uri : uris) {
        // Only file:// addresses of this machine: no other host, nothing malformed.
        path = uri::file_path(uri);
        if (!path) return Dropped{};
        ++drop.files;
    }
    if (drop.files != 1) return drop;

    drop.name = utf8::lossy(base_name(*path));
    // The user dropped what the file manager showed: a link counts as its file, but only a
    // regular file is read, so no pipe or device is waited on.
    struct stat st;
    if (::stat(path->c_str(), &st) != 0) return drop;
    if (S_ISDIR(st.st_mode)) {
        drop.files = 0;
        return drop;
    }
    const std::size_t limit = photo_name(drop.name) ? photo_drop_bytes : text_drop_bytes;
    auto read = file_io::read_regular(*path, limit, file_io::Links::followed);
    if (read.status == file_io::Regular::Status::not_opened || read.status == file_io::Regular::Status::not_regular)
        return drop;
    if (std::size_t(read.st.st_size) > limit) {
        drop.size = read.st.st_size;
        return drop;
    }
    if (!read.ok()) return drop;
    drop.size = (long long)read.bytes.size();
    // A file that grew since it was measured is refused by its size like any other.
    if (!read.over(limit)) drop.bytes = std::move(read.bytes);
    return drop;
}

std::string drop_script(const Dropped& drop) {
    std::string data = drop.bytes ? page_scripts::literal(base64::encode(*drop.bytes)) : "null";
    return "window.hostDrop?.(" + std::to_string(drop.files) + ", " + page_scripts::literal(drop.name) + ", " +
           std::to_string(drop.size) + ", " + data + ")";
}

std::string dropped(const std::vector<std::string>& uris) { return drop_script(read_drop(uris)); }

}  // namespace app
