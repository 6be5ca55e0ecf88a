// The system's folder chooser: blocks the calling worker until the user decides. From the main
// thread, which shows the chooser, and without a chooser the outcome is `failed`
// (the host answers "Не удалось выбрать папку").
#pragma once
#include <string>

namespace chooser {

enum class Outcome { chosen, cancelled, failed };

struct Choice {
    Outcome outcome = Outcome::failed;
    std::string path;  // the chosen folder's local path when chosen (may be empty if not local)
};

// Shows a folder chooser titled `prompt` on the main thread and waits for the decision.
// `failed`: the chooser could not be shown.
Choice folder(const std::string& prompt);

}  // namespace chooser
