// Web links: WHATWG-style parsing and serialisation of special-scheme addresses (hosts in their
// IDNA ASCII form), form encoding, and the "is this a site" check.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace links {

// The results page of the web search; the words go in the query parameter `text`.
inline constexpr std::string_view search_endpoint = "https://yandex.ru/search/";

struct Url {
    std::string scheme;  // lower case
    std::string username, password;
    std::string host;  // serialised: ASCII domain, dotted IPv4, or bracketed IPv6
    bool ip6 = false;
    std::string port;  // empty for none or the scheme's default
    std::string path;  // always starts with "/"
    std::optional<std::string> query, fragment;
};

// Only http, https, ws, wss and ftp addresses parse; anything else is a failure.
std::optional<Url> parse(std::string_view input);
std::string serialize(const Url& url);

// https, no user name or password, a host with a dot in its serialised form.
bool is_site(const Url& url);

// application/x-www-form-urlencoded: spaces as "+", other reserved and non-ASCII bytes as %XX.
std::string form_encode(std::string_view value);

}  // namespace links
