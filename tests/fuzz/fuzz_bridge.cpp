// Bridge messages: any text a page posts is refused or read into a call or an event whose
// members have their types, and a call read from it goes on through the command checks.
#include <cstdint>
#include <string_view>

#include "lib/frame/bridge.hpp"
#include "lib/frame/commands.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    bridge::Message m = bridge::read(text, "token");
    if (auto* call = std::get_if<bridge::Invoke>(&m)) {
        if (!call->args.is_object()) __builtin_trap();
        if (const auto* c = commands::route(call->name)) commands::check(*c, call->args);
        call->args.dump(-1, ' ', false, bridge::json::error_handler_t::replace);
    } else if (auto* event = std::get_if<bridge::Emit>(&m)) {
        event->payload.dump(-1, ' ', false, bridge::json::error_handler_t::replace);
    } else if (std::get<bridge::Refused>(m).text.empty()) {
        __builtin_trap();
    }
    return 0;
}
