// The executable's entry on a build without a desktop: the host starts and says why it cannot.
#include "lib/app.hpp"

int main(int argc, char** argv) { return app::run(argc, argv); }
