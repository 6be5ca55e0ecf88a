// The Telegram application credentials of this installation, from ~/.irta-telegram.json.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "lib/frame/commands.hpp"

namespace cloud {

inline constexpr const char* telegram_file = ".irta-telegram.json";

// `telegram_config`: {apiId, apiHash} or one of the codes "Local only", "Home", "Missing",
// "Invalid", "ID", "Hash". The file is read again on every call.
commands::Answer telegram_config(const commands::Caller& caller, const commands::json& args);

// Tests only: IRTA_TEST_TELEGRAM names a JSON file {address, key} of a Telegram stand-in on
// loopback (a ws:// address on 127.0.0.1 and its PEM server key). Unset or not well formed,
// nothing: the page speaks to Telegram alone.
struct TestServer {
    std::string address;  // ws://127.0.0.1:PORT/path
    std::string origin;   // ws://127.0.0.1:PORT, for the page's connect policy
    std::string key;
};
std::optional<TestServer> telegram_test_server();

// The local client page with `origin` added to its connect policy; the page unchanged when it
// has no such policy.
std::string widen_connect_policy(std::string_view page, std::string_view origin);

}  // namespace cloud
