// GLib calls back through C: an exception thrown there ends the process. Every callback body
// checks its inputs first; this is the last resort around it.
#pragma once
#include <utility>

namespace guard {

template <class F, class R>
R run(F&& body, R fallback) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return fallback;
    }
}

template <class F>
void run(F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

}  // namespace guard
