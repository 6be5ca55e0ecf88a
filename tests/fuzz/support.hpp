// Shared set-up of the fuzz targets.
#pragma once
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace fuzz {

// A home folder of the target's own under the temporary folder, with the usual user folders,
// so that commands that write or search touch nothing of the user's.
inline std::string private_home() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/irta-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    for (const char* d : {"/Desktop", "/Downloads", "/Documents", "/.config"})
        ::mkdir((pattern + d).c_str(), 0700);
    ::setenv("IRTA_HOME", pattern.c_str(), 1);
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (pattern + "/share").c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    return pattern;
}

}  // namespace fuzz
