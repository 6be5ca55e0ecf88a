// The relay request check of the cloud bridge: any request the quick panel sends is refused
// with a text, or handed to the chat window as one handler whose request is a JSON literal.
#include <cstdint>
#include <string>
#include <string_view>

#include "cloud/bridge.hpp"
#include "fake_shell.hpp"

using commands::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    json request = json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (request.is_discarded()) return 0;
    fake::reset();
    shell::create("main");
    shell::create("quick");
    json args{{"request", request}};
    if (const auto* c = commands::route("relay"); c && commands::check(*c, args)) __builtin_trap();
    commands::Answer a = cloud::relay({"quick", "irta://localhost/quick.html"}, args);
    if (!a.ok && !a.value.is_null()) __builtin_trap();
    auto scripts = fake::scripts_in("main");
    if (a.ok != (scripts.size() == 1)) __builtin_trap();
    // The request reaches the page only as the JSON text it was, closing the handler's call.
    if (a.ok && !scripts[0].ends_with(request.dump(-1, ' ', false, json::error_handler_t::replace) + ")"))
        __builtin_trap();
    std::string quoted = cloud::config_quoted(std::string_view(reinterpret_cast<const char*>(data), size));
    if (quoted.find('\n') != std::string::npos) __builtin_trap();
    return 0;
}
