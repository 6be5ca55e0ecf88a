// The executable's entry.
#include <X11/Xlib.h>

#include "lib/app.hpp"

int main(int argc, char** argv) {
    // Synthetic input and capture talk to X from worker threads on their own connections.
    XInitThreads();
    return app::run(argc, argv);
}
