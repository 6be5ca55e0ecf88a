// local_goal: opens the quick panel and offers it the chat's goal.
#include "lib/window/local_goal.hpp"

#include "lib/frame/navigation.hpp"
#include "lib/frame/page_scripts.hpp"
#include "lib/window/quick.hpp"
#include "platform/contracts/shell.hpp"

namespace app {

commands::Answer local_goal(const commands::Caller& caller, const commands::json& args) {
    const std::string goal = commands::text(args, "goal");
    if (goal.size() > goal_limit)
        return commands::fail("Недоступно");
    if (!shell::exists("quick")) return commands::fail("Нет мини-чата");
    quick(false);
    if (auto error = shell::eval("quick", "window.offer57?.(" + page_scripts::literal(goal) + ")"))
        return commands::fail(*error);
    return commands::ok();
}

}  // namespace app
