// Settings of the process that must come before GTK, X and the web engine start.
#include "platform/linux/process.hpp"

#include <X11/Xlib.h>

#include <glob.h>

#include <cstdlib>
#include <cstring>

#include "lib/helpers/runner.hpp"

// Mesa renders in software when asked to or when the machine has no GPU render node.
static bool software_gl() {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::strcmp(forced, "0") != 0) return true;
    glob_t nodes{};
    const bool none = glob("/dev/dri/renderD*", 0, nullptr, &nodes) != 0;
    globfree(&nodes);
    return none;
}

// A setting for the web engine this process runs. The user's own value wins; one the host made
// itself is not passed on to the programs it starts for the user.
static void engine_setting(const char* name, const char* value) {
    if (std::getenv(name)) return;
    setenv(name, value, 1);
    runner::host_only(name);
}

namespace process {

void prepare() {
    // Synthetic input and capture talk to X from worker threads on their own connections.
    XInitThreads();
    // Mesa's software rasteriser hands every frame to a thread per core; for small windows that
    // mostly rest, the hand-offs cost more than they save. A GPU driver ignores it.
    engine_setting("LP_NUM_THREADS", "2");
    // Without a GPU, WebKit's GPU painting goes through that same software rasteriser: it compiles
    // a shader for every kind of drawing before the star's first frame (a second later than on the
    // CPU), and keeps every cached texture in the web process's own memory (each studio opened left
    // tens of MiB behind in the process the mascot shares). Composited layers still go through GL.
    if (software_gl()) engine_setting("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
}

}  // namespace process
