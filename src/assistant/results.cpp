// RESULTS behind its own mutex.
#include "assistant/results.hpp"

#include <mutex>

namespace assistant {

// Keeps one shared list that a search replaces whole and readers copy, so in_results scans its own
// snapshot without holding the lock.
static std::mutex results_lock;
static std::vector<Found> RESULTS;

void set_results(std::vector<Found> found) {
    std::lock_guard lock(results_lock);
    // The old list ends up in the parameter and is freed after the lock is released.
    RESULTS.swap(found);
}

std::vector<Found> results() {
    std::lock_guard lock(results_lock);
    return RESULTS;
}

bool in_results(const std::string& path, Found* entry) {
    for (const auto& f : results()) {
        if (f.path != path) continue;
        if (entry) *entry = f;
        return true;
    }
    return false;
}

}  // namespace assistant
