// Compiled-in configuration and the environment overrides tests use.
#include "lib/config.hpp"

#include <cstdlib>
#include <glib.h>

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
    return g_get_home_dir();
}

}  // namespace config
