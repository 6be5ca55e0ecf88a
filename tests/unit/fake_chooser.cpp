// The folder chooser linked into the unit tests in place of the GTK one.
#include "fake_chooser.hpp"

#include <mutex>

namespace {
std::mutex lock;
chooser::Choice next{chooser::Outcome::cancelled, {}};
std::function<void()> during;
int count = 0;
std::string prompt;
}  // namespace

namespace fake_chooser {

void answer(chooser::Choice choice, std::function<void()> while_open) {
    std::lock_guard l(lock);
    next = std::move(choice);
    during = std::move(while_open);
    count = 0;
}

int shown() {
    std::lock_guard l(lock);
    return count;
}

std::string last_prompt() {
    std::lock_guard l(lock);
    return prompt;
}

}  // namespace fake_chooser

namespace chooser {

Choice folder(const std::string& p) {
    std::function<void()> work;
    Choice c;
    {
        std::lock_guard l(lock);
        ++count;
        prompt = p;
        work = during;
        c = next;
    }
    if (work) work();
    return c;
}

}  // namespace chooser
