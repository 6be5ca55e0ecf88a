// The test-only inspection channel: opened only when IRTA_INSPECT names a socket path.
#pragma once

namespace inspect {

void start();

}  // namespace inspect
