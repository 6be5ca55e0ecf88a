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
    // asked before the user is: is there such an application at all
    auto probe = args.find("probe");
    if (probe != args.end() && probe->is_boolean() && probe->get<bool>()) return commands::ok(entry.has_value());
    std::vector<std::string> argv;
    if (entry) {
        argv.push_back(entry->file);
        argv.insert(argv.end(), entry->args.begin(), entry->args.end());
    }
    // the launcher's own refusal (an entry that does not start) is a failure too
    if (!entry || commands::blocking([&] { return runner::handed(runner::Tool::launch, argv, std::chrono::milliseconds(2500)); }) !=
                      runner::Start::handed)
        return commands::fail("Не удалось открыть приложение");
    return commands::ok();
}

}  // namespace assistant
