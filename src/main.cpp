// The executable's entry.
#include "lib/app.hpp"

int main(int argc, char** argv) { return app::run(argc, argv); }
