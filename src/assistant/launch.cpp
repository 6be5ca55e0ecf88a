// Known applications are resolved through the desktop's default handlers, then started detached.
#include "assistant/launch.hpp"

#include "assistant/handoff.hpp"
#include "lib/helpers/runner.hpp"

namespace assistant {

commands::Answer launch_known(const commands::Caller& caller, const commands::json& args) {
    std::string id = commands::text(args, "id");
    if (id != "notes" && id != "files" && id != "calc") return commands::fail("Нет такого приложения");
    // no such application installed is as much a failure to start as a missing launcher
    auto entry = handoff::known(id);
    std::vector<std::string> argv;
    if (entry) {
        argv.push_back(entry->file);
        argv.insert(argv.end(), entry->args.begin(), entry->args.end());
    }
    if (!entry || !runner::detached(runner::Tool::launch, argv)) return commands::fail("Не удалось открыть приложение");
    return commands::ok();
}

}  // namespace assistant
