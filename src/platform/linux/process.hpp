// Process-wide settings the Linux shell makes before GTK, X and the web engine start.
#pragma once

namespace process {

// Xlib's thread support and the web engine's settings; first in shell::run.
void prepare();

}  // namespace process
