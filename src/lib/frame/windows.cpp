// Reading the window table: a row by label, and whether a new window floats above the others.
#include "lib/frame/windows.hpp"

namespace windows {

bool above(const Entry& entry) { return entry.above == Floats::yes || (entry.above == Floats::pin && PIN.load()); }

const Entry* find(std::string_view label) {
    for (const auto& s : table())
        if (s.label == label) return &s;
    return nullptr;
}

}  // namespace windows
