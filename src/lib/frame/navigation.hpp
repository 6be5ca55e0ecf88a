// Address rules: which addresses a window may navigate to, and which pages may use the bridge.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "lib/frame/windows.hpp"

namespace navigation {

struct Address {
    std::string scheme;  // lower case
    std::string host;    // lower case
    int port = -1;       // -1: none given
    std::string path;    // "/" when empty
};

std::optional<Address> parse(std::string_view uri);
// scheme://host[:port], the default port left out.
std::string origin(const Address& a);

bool allowed(windows::Nav rule, std::string_view uri);

// A new-window request the window hands to the user's browser: only the chat window, only an
// http(s) address with a host, nothing with spaces or control characters the opener could split.
bool to_browser(windows::Nav rule, std::string_view uri);

// The local client page: the local asset origin (either address form, no port), path /client/app.html.
bool local_main(std::string_view uri);
// The quick panel page in any of its address forms, without a port.
bool quick_page(std::string_view uri);
// The service chat page: the service origin exactly, path /app.html.
bool cloud_main(std::string_view uri);
// A page of the local asset origin as the shell serves it.
bool local_page(std::string_view uri);
// Pages whose top frame gets the page API and whose calls the bridge accepts.
bool bridge_allowed(std::string_view label, std::string_view uri);

}  // namespace navigation
