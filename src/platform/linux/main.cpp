// The executable's entry.
#include <X11/Xlib.h>

#include <glob.h>

#include <cstdlib>
#include <cstring>

#include "lib/app.hpp"

// Mesa renders in software when asked to or when the machine has no GPU render node.
static bool software_gl() {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::strcmp(forced, "0") != 0) return true;
    glob_t nodes{};
    const bool none = glob("/dev/dri/renderD*", 0, nullptr, &nodes) != 0;
    globfree(&nodes);
    return none;
}

int main(int argc, char** argv) {
    // Synthetic input and capture talk to X from worker threads on their own connections.
    XInitThreads();
    // Mesa's software rasteriser hands every frame to a thread per core; for small windows that
    // mostly rest, the hand-offs cost more than they save. A GPU driver ignores it; the user's
    // own setting wins.
    setenv("LP_NUM_THREADS", "2", 0);
    // Without a GPU, WebKit's GPU painting goes through that same software rasteriser, which keeps
    // every cached texture in the web process's own memory: each studio opened left tens of MiB
    // behind in the process the mascot shares. Skia paints on the CPU then; the user's own setting wins.
    if (software_gl()) setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
    return app::run(argc, argv);
}
