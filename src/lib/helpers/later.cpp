// Timer threads that sleep, then run their work behind the callback guard.
#include "lib/helpers/later.hpp"

#include <mutex>
#include <thread>

#include "lib/helpers/guard.hpp"

namespace later {

// Runs work on detached threads, after a sleep or at once. An installed taker receives the calls
// to run, while start goes straight to spawn. Exceptions from the work are swallowed by the guard.
static std::mutex lock;
static Taker taker;

void take_over(Taker take) {
    std::lock_guard l(lock);
    taker = std::move(take);
}

static bool spawn(std::chrono::milliseconds delay, Work work) {
    try {
        std::thread([delay, work = std::move(work)] {
            guard::run([&] {
                if (delay.count() > 0) std::this_thread::sleep_for(delay);
                work();
            });
        }).detach();
        return true;
    } catch (...) {
        return false;
    }
}

bool run(std::chrono::milliseconds delay, Work work) {
    Taker take;
    {
        std::lock_guard l(lock);
        // Copied so that the call happens outside the lock; a taker may then call run or take_over
        // without deadlock.
        take = taker;
    }
    if (take) {
        take(delay, std::move(work));
        return true;
    }
    return spawn(delay, std::move(work));
}

bool start(Work work) { return spawn(std::chrono::milliseconds(0), std::move(work)); }

}  // namespace later
