// The executable's entry: the host on whichever platform it was built with.
#include "app/app.hpp"

int main(int argc, char** argv) { return app::run(argc, argv); }
