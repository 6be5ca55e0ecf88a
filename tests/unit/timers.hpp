// The one-shot timers of the host, taken over: each is recorded with its delay and fired only
// when the test says, so no test sleeps for one.
#pragma once
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include "lib/helpers/later.hpp"

namespace fake {

struct Timers {
    std::mutex lock;
    std::vector<std::pair<std::chrono::milliseconds, later::Work>> taken;

    Timers() {
        later::take_over([this](std::chrono::milliseconds delay, later::Work work) {
            std::lock_guard l(lock);
            taken.emplace_back(delay, std::move(work));
        });
    }
    ~Timers() { later::take_over([](std::chrono::milliseconds, later::Work) {}); }

    std::vector<std::chrono::milliseconds> delays() {
        std::lock_guard l(lock);
        std::vector<std::chrono::milliseconds> d;
        for (auto& t : taken) d.push_back(t.first);
        return d;
    }
    // Fires every timer taken so far, in order.
    void fire() {
        decltype(taken) due;
        {
            std::lock_guard l(lock);
            due.swap(taken);
        }
        for (auto& t : due) t.second();
    }
};

}  // namespace fake
