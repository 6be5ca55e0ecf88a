// Reads the one file of a drop on the quick panel, bounded by the page's limit for its kind.
#include "lib/quick_drop.hpp"

#include <cerrno>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/base64.hpp"
#include "lib/file_io.hpp"
#include "lib/page_scripts.hpp"
#include "lib/utf8.hpp"

namespace app {

// A local path, or nothing for other schemes, other hosts and malformed addresses.
static std::optional<std::string> local_path(const std::string& uri) {
    g_autofree gchar* host = nullptr;
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* path = g_filename_from_uri(uri.c_str(), &host, &error);
    if (!path || (host && *host && g_strcmp0(host, "localhost") != 0)) return std::nullopt;
    return std::string(path);
}

static bool photo_name(const std::string& name) {
    g_autofree gchar* lower = g_ascii_strdown(name.c_str(), -1);
    for (const char* end : {".png", ".jpg", ".jpeg", ".webp"})
        if (g_str_has_suffix(lower, end)) return true;
    return false;
}

Dropped read_drop(const std::vector<std::string>& uris) {
    Dropped drop;
    std::optional<std::string> path;
    for (const auto& uri : uris) {
        path = local_path(uri);
        if (!path) return Dropped{};
        ++drop.files;
    }
    if (drop.files != 1) return drop;

    g_autofree gchar* base = g_path_get_basename(path->c_str());
    drop.name = utf8::lossy(base);
    // The user dropped what the file manager showed: a link counts as its file, but only a
    // regular file is read, so no pipe or device is waited on.
    struct stat st;
    if (::stat(path->c_str(), &st) != 0) return drop;
    if (S_ISDIR(st.st_mode)) {
        drop.files = 0;
        return drop;
    }
    int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return drop;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return drop;
    }
    const std::size_t limit = photo_name(drop.name) ? photo_drop_bytes : text_drop_bytes;
    if (std::size_t(opened.st_size) > limit) {
        ::close(fd);
        drop.size = opened.st_size;
        return drop;
    }
    auto bytes = file_io::read_up_to(fd, limit + 1);
    ::close(fd);
    if (!bytes) return drop;
    drop.size = (long long)bytes->size();
    // A file that grew since it was measured is refused by its size like any other.
    if (bytes->size() <= limit) drop.bytes = std::move(*bytes);
    return drop;
}

std::string drop_script(const Dropped& drop) {
    std::string data = drop.bytes ? page_scripts::literal(base64::encode(*drop.bytes)) : "null";
    return "window.hostDrop?.(" + std::to_string(drop.files) + ", " + page_scripts::literal(drop.name) + ", " +
           std::to_string(drop.size) + ", " + data + ")";
}

}  // namespace app
