// The cloud bridge: the quick panel's relay through the chat window, and the local client's
// direct call to the service with the chat window's cookies.
#pragma once
#include <string>
#include <string_view>

#include "lib/frame/commands.hpp"

namespace cloud {

// The largest body `cloud_api` sends.
inline constexpr std::size_t body_limit = 6'000'000;

bool relay_action(std::string_view action);
bool direct_action(std::string_view action);

// The request handler evaluated in the chat window: the function of request_handler.js (embedded
// at build time) applied to the service origin and `request_json` (compact JSON); it answers as
// "irta-reply" to the quick panel.
std::string request_handler(std::string_view service_origin, std::string_view request_json);

// A value for a double-quoted setting of a curl configuration file.
std::string config_quoted(std::string_view text);

// `relay`: null once the handler is handed to the chat window, or an error text.
commands::Answer relay(const commands::Caller& caller, const commands::json& args);
// The chat page's function that reads a streamed answer's lines.
inline constexpr std::string_view stream_function = "irtaStream68";

// `cloud_api`: the service's whole response text, or an error text. With `stream` (an id, for
// `chat` only) the response's lines go to the page as they come and the answer is what followed
// the last one; `stop` (an id) ends that run, whose answer is then "".
commands::Answer cloud_api(const commands::Caller& caller, const commands::json& args);

}  // namespace cloud
