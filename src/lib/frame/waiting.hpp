// Page scripts waiting for a page that is still loading: kept in order, up to a bound.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace waiting {

// At most this many scripts, of at most this many bytes in all, wait for one page.
inline constexpr std::size_t most_scripts = 64;
inline constexpr std::size_t most_bytes = std::size_t(8) << 20;

struct Queue {
    std::vector<std::string> scripts;
    std::size_t bytes = 0;

    // False, keeping nothing, when the script would pass the bound.
    bool push(std::string script);
    // The scripts in the order they came, leaving the queue empty.
    std::vector<std::string> take();
};

}  // namespace waiting
