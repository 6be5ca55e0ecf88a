// Compiled-in configuration: product name, origins, and the settings tests may override.
#pragma once
#include <string>
#include <string_view>

namespace config {

inline constexpr std::string_view product = "Ирта AI";
inline constexpr std::string_view scheme = "irta";
inline constexpr std::string_view local_origin = "irta://localhost";
// The http form of the local asset origin: address tests accept it, nothing serves it.
inline constexpr std::string_view local_http_host = "irta.localhost";
// Navigation to this host is always refused in the chat window.
inline constexpr std::string_view style_sentinel_host = "style.irta.invalid";

// The service origin (scheme, host, port; no trailing slash). IRTA_SERVICE_ORIGIN overrides
// the build setting, for tests and local development.
const std::string& service_origin();

// Home folder: IRTA_HOME overrides $HOME for everything the host resolves under it.
std::string home();

}  // namespace config
