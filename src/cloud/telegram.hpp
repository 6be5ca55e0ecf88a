// The Telegram application credentials of this installation, from ~/.irta-telegram.json.
#pragma once
#include "lib/frame/commands.hpp"

namespace cloud {

inline constexpr const char* telegram_file = ".irta-telegram.json";

// `telegram_config`: {apiId, apiHash} or one of the codes "Local only", "Home", "Missing",
// "Invalid", "ID", "Hash". The file is read again on every call.
commands::Answer telegram_config(const commands::Caller& caller, const commands::json& args);

}  // namespace cloud
