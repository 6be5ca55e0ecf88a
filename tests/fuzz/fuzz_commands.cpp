// Commands as a page calls them, against the fake shell: the first line names the command and
// the caller's window, the rest is the arguments' JSON. Every call answers exactly once with a
// value or an error text; nothing throws, nothing outlives its answer.
#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>
#include <string_view>

#include "fake_shell.hpp"
#include "lib/frame/commands.hpp"
#include "lib/helpers/runner.hpp"
#include "support.hpp"

using commands::json;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::private_home();
    // No program the commands would start runs for real.
    for (auto tool : {runner::Tool::open, runner::Tool::launch, runner::Tool::curl, runner::Tool::ui})
        runner::set_program(tool, {"/bin/false", {}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t nl = input.find('\n');
    if (nl == std::string_view::npos) return 0;
    std::string_view head = input.substr(0, nl);
    std::size_t space = head.find(' ');
    std::string name(head.substr(0, space));
    std::string label(space == std::string_view::npos ? "quick" : head.substr(space + 1));
    json args = json::parse(input.substr(nl + 1), nullptr, false);
    if (args.is_discarded()) return 0;
    for (const auto& c : commands::table()) commands::check(c, args);

    // These two wait a third of a second by design before they act; their checks run above.
    if (name == "control_ui" || name == "visual_step") return 0;
    fake::reset();
    for (const char* l : {"mascot", "quick", "main"}) shell::create(l);

    auto answered = std::make_shared<std::promise<commands::Answer>>();
    auto result = answered->get_future();
    std::string address = label == "main" ? "irta://localhost/client/app.html" : "irta://localhost/quick.html";
    commands::handle(name, args, {label, address}, [answered](commands::Answer a) { answered->set_value(std::move(a)); });
    commands::Answer a = result.get();  // a second answer would throw in the body's thread
    if (!a.ok && !a.value.is_null()) __builtin_trap();
    a.value.dump(-1, ' ', false, json::error_handler_t::replace);
    return 0;
}
