// Runs work on the GTK main thread for a desktop facility and waits for its result.
#pragma once
#include <future>
#include <memory>

#include "lib/shell.hpp"

namespace desktop {

template <class F>
auto on_main(F&& work) -> decltype(work()) {
    if (shell::on_main_thread()) return work();
    using R = decltype(work());
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
    auto result = task->get_future();
    shell::post_main([task] { (*task)(); });
    return result.get();
}

}  // namespace desktop
