// `local_model`: the chat page's requests to a model server on this computer (an
// OpenAI-compatible API on loopback), carried by curl so the server's CORS settings do not
// matter. The host checks the address again: http to 127.0.0.0/8, localhost or [::1], only the
// `…/models` and `…/chat/completions` paths; no cookies, no proxy, redirects never followed.
#pragma once
#include <optional>
#include <string_view>

#include "lib/frame/commands.hpp"

namespace cloud {

// The chat page's function that reads a streamed reply's lines.
inline constexpr std::string_view local_stream_function = "irtaLocalStream39";

enum class LocalPath { models, chat };
// What a full request address asks for, or nothing when it is not one the host carries.
std::optional<LocalPath> local_address(std::string_view address);

// `local_model` with `address`: `…/models` is a GET answered whole; `…/chat/completions` posts
// `body`, and with `stream` (an id) hands the reply's lines to the page as they come. The answer
// is {status, text}: the HTTP status and the body (streamed: what followed the last line).
// `stop` (an id) ends that run. An error text when the server cannot be reached.
commands::Answer local_model(const commands::Caller& caller, const commands::json& args);

}  // namespace cloud
