// The FILE slot fed by the application's open event.
#include "assistant/incoming.hpp"

#include <mutex>
#include <utility>

namespace assistant {

static std::mutex file_lock;
static std::optional<std::string> FILE_SLOT;

void receive_file(std::string path) {
    std::lock_guard lock(file_lock);
    FILE_SLOT = std::move(path);
}

std::optional<std::string> take_file() {
    std::lock_guard lock(file_lock);
    return std::exchange(FILE_SLOT, std::nullopt);
}

}  // namespace assistant
