// The executable's entry.
#include <X11/Xlib.h>

#include <cstdlib>

#include "lib/app.hpp"

int main(int argc, char** argv) {
    // Synthetic input and capture talk to X from worker threads on their own connections.
    XInitThreads();
    // Mesa's software rasteriser hands every frame to a thread per core; for small windows that
    // mostly rest, the hand-offs cost more than they save. A GPU driver ignores it; the user's
    // own setting wins.
    setenv("LP_NUM_THREADS", "2", 0);
    return app::run(argc, argv);
}
