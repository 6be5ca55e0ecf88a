// RESULTS: the paths of the last completed search; only these may be opened, revealed,
// edited or converted. The lock is held only to copy or swap the list.
#pragma once
#include <string>
#include <vector>

namespace assistant {

struct Found {
    std::string path;  // absolute
    bool app = false;  // found by an application search
};

void set_results(std::vector<Found> found);
std::vector<Found> results();
// The entry for exactly this path (byte for byte), if the last search returned it.
bool in_results(const std::string& path, Found* entry = nullptr);

}  // namespace assistant
