// Compiled-in configuration and the environment overrides tests use.
#include "lib/helpers/config.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace config {

static std::string trimmed_origin(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

const std::string& service_origin() {
    static const std::string origin = [] {
        const char* env = std::getenv("IRTA_SERVICE_ORIGIN");
        return trimmed_origin(env && *env ? env : IRTA_SERVICE_ORIGIN);
    }();
    return origin;
}

std::string home() {
    const char* env = std::getenv("IRTA_HOME");
    if (env && *env) return env;
    // $HOME first, then the user database, as every desktop library resolves it.
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    std::vector<char> buffer(16384);
    struct passwd entry, *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

}  // namespace config
