// One-shot timers and short-lived threads: each runs on a thread of its own, so a wait never
// holds the main loop or a worker. Tests take the timers over and fire them themselves.
#pragma once
#include <chrono>
#include <functional>

namespace later {

using Work = std::function<void()>;

// Runs `work` after `delay` on a thread of its own; false when the system refused the thread.
bool run(std::chrono::milliseconds delay, Work work);
// Runs `work` at once on a thread of its own.
bool start(Work work);

// Tests: every later `run` goes to `take` instead (nothing is waited for); empty restores.
using Taker = std::function<void(std::chrono::milliseconds delay, Work work)>;
void take_over(Taker take);

}  // namespace later
