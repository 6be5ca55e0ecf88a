// Page scripts waiting for a page that is still loading.
#include "lib/frame/waiting.hpp"

#include <utility>

namespace waiting {

bool Queue::push(std::string script) {
    if (scripts.size() >= most_scripts || script.size() > most_bytes - bytes) return false;
    bytes += script.size();
    scripts.push_back(std::move(script));
    return true;
}

std::vector<std::string> Queue::take() {
    bytes = 0;
    return std::exchange(scripts, {});
}

}  // namespace waiting
