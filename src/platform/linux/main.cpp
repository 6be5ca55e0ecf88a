// The executable's entry.
#include <X11/Xlib.h>

#include <dirent.h>

#include <cstdlib>
#include <cstring>

#include "lib/app.hpp"

// Whether the machine has a GPU render node (a DRM device that draws); without one, GL is Mesa's
// software rasteriser.
static bool render_node() {
    DIR* dri = opendir("/dev/dri");
    if (!dri) return false;
    bool found = false;
    while (dirent* e = readdir(dri))
        if (std::strncmp(e->d_name, "renderD", 7) == 0) found = true;
    closedir(dri);
    return found;
}

int main(int argc, char** argv) {
    // Synthetic input and capture talk to X from worker threads on their own connections.
    XInitThreads();
    // Mesa's software rasteriser hands every frame to a thread per core; for small windows that
    // mostly rest, the hand-offs cost more than they save. A GPU driver ignores it; the user's
    // own setting wins.
    setenv("LP_NUM_THREADS", "2", 0);
    // Without a GPU render node, WebKit's GPU painting runs through that same software rasteriser
    // and compiles a shader for every kind of drawing first: the first frame of the star took a
    // second longer than painting it on the CPU. Composited layers still go through GL.
    if (!render_node()) setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
    return app::run(argc, argv);
}
