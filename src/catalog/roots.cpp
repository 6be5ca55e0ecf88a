// Where searches look: the user's standard folders, and the XDG applications folders.
#include <cstdlib>

#include "catalog/catalog.hpp"
#include "lib/helpers/config.hpp"
#include "lib/helpers/user_dirs.hpp"

namespace catalog {

std::vector<std::string> file_roots() {
    std::vector<std::string> roots;
    if (auto d = user_dirs::desktop()) roots.push_back(*d);
    for (auto [key, usual] : {std::pair{"DOCUMENTS", "Documents"}, {"DOWNLOAD", "Downloads"},
                              {"PICTURES", "Pictures"}, {"MUSIC", "Music"}, {"VIDEOS", "Videos"}})
        if (auto d = user_dirs::folder(key, usual)) roots.push_back(*d);
    return roots;
}

// $XDG_DATA_HOME (else ~/.local/share), then each of $XDG_DATA_DIRS (else /usr/local/share and
// /usr/share); relative entries are ignored, as the base directory rules say.
std::vector<std::string> app_roots() {
    std::vector<std::string> dirs;
    auto add = [&](std::string base) {
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        if (base.empty() || base[0] != '/') return;
        std::string d = base + "/applications";
        for (auto& e : dirs)
            if (e == d) return;
        dirs.push_back(d);
    };
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && data_home[0] == '/') add(data_home);
    else if (std::string home = config::home(); !home.empty()) add(home + "/.local/share");
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::string list = env && *env ? env : "/usr/local/share/:/usr/share/";
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        add(list.substr(start, end - start));
        start = end + 1;
    }
    return dirs;
}

}  // namespace catalog
