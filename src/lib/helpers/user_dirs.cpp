// Reads user-dirs.dirs the way the XDG user directories are written: KEY="$HOME/..." or KEY="/...".
// Read on every call so that the home-folder override and edits to the file always hold.
#include "lib/helpers/user_dirs.hpp"

#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

#include "lib/helpers/config.hpp"
#include "lib/helpers/file_io.hpp"

namespace user_dirs {

static std::string config_home(const std::string& home) {
    const char* env = std::getenv("XDG_CONFIG_HOME");
    if (env && *env == '/') return env;
    return home + "/.config";
}

// Far above any real file; a bigger one is not read, and the usual folders hold.
static constexpr std::size_t file_limit = 64 * 1024;

// The file's text: only a regular file, never waited on (a FIFO there would hold the caller,
// the main thread among them), at most the limit.
static std::string file_text(const std::string& path) {
    auto read = file_io::read_regular(path, file_limit, file_io::Links::followed);
    if (!read.ok() || read.over(file_limit)) return {};
    return read.bytes;
}

static std::optional<std::string> configured(const std::string& home, const std::string& key) {
    std::istringstream in(file_text(config_home(home) + "/user-dirs.dirs"));
    std::string line;
    std::optional<std::string> found;
    while (std::getline(in, line)) {
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line.compare(i, key.size(), key) != 0) continue;
        i += key.size();
        i = line.find_first_not_of(" \t", i);
        if (i == std::string::npos || line[i] != '=') continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line[i] != '"') continue;
        std::size_t end = line.find('"', i + 1);
        if (end == std::string::npos) continue;
        std::string value = line.substr(i + 1, end - i - 1);
        std::string unescaped;
        for (std::size_t k = 0; k < value.size(); ++k) {
            if (value[k] == '\\' && k + 1 < value.size()) ++k;
            unescaped += value[k];
        }
        if (unescaped.rfind("$HOME", 0) == 0 && (unescaped.size() == 5 || unescaped[5] == '/'))
            found = home + unescaped.substr(5);
        else if (!unescaped.empty() && unescaped[0] == '/')
            found = unescaped;
    }
    if (found) {
        while (found->size() > 1 && found->back() == '/') found->pop_back();
    }
    return found;
}

static bool is_dir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> desktop() {
    std::string home = config::home();
    if (home.empty() || home[0] != '/') return std::nullopt;
    if (auto d = configured(home, "XDG_DESKTOP_DIR")) return d;
    return home + "/Desktop";
}

std::optional<std::string> folder(std::string_view key, std::string_view usual) {
    std::string home = config::home();
    if (home.empty() || home[0] != '/') return std::nullopt;
    if (auto d = configured(home, "XDG_" + std::string(key) + "_DIR")) return d;
    std::string fallback = home + "/" + std::string(usual);
    if (is_dir(fallback)) return fallback;
    return std::nullopt;
}

std::optional<std::string> downloads() { return folder("DOWNLOAD", "Downloads"); }

}  // namespace user_dirs
