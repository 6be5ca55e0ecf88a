// Address rules of the windows and of the invoke bridge.
#include "lib/frame/navigation.hpp"

#include <algorithm>

#include "lib/helpers/config.hpp"
#include "lib/helpers/uri.hpp"

namespace navigation {

// Decides from an address alone which pages a window may load, which new-window requests go to the
// browser and which pages may call the bridge. The checks compare the normalised Address that
// parse makes, so after it plain string equality is enough. The service origin is parsed once and
// shared by the chat rules, and bridge_allowed joins the page tests with the window's row in the
// table.
static std::string lower(std::string r) {
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    return r;
}

static int default_port(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return -1;
}

std::optional<Address> parse(std::string_view uri) {
    auto u = uri::parse(uri);
    if (!u) return std::nullopt;
    Address a;
    a.scheme = lower(u->scheme);
    a.host = lower(u->host);
    a.port = u->port;
    if (a.port == default_port(a.scheme)) a.port = -1;
    a.path = u->path;
    if (a.path.empty() && !a.host.empty()) a.path = "/";
    return a;
}

std::string origin(const Address& a) {
    std::string o = a.scheme + "://" + a.host;
    if (a.port != -1) o += ":" + std::to_string(a.port);
    return o;
}

// Parsed on first use and kept for the life of the process. It is empty when the configured origin
// does not parse, so callers test it before dereferencing.
static const std::optional<Address>& service() {
    static const std::optional<Address> s = parse(config::service_origin());
    return s;
}

static bool same_origin(const Address& a, const Address& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool allowed(windows::Nav rule, std::string_view uri) {
    if (rule == windows::Nav::shell_default) return true;
    // A frame showing a document the page built itself (answer previews), or a place in it; loads
    // nothing. The navigation signal does not say which frame navigates, so this holds everywhere.
    if (uri == "about:srcdoc" || uri.starts_with("about:srcdoc#")) return true;
    auto a = parse(uri);
    if (!a) return false;
    if (rule == windows::Nav::local_only) {
        bool scheme = a->scheme == "http" || a->scheme == "https" || a->scheme == config::scheme;
        bool host = a->host == "localhost" || a->host == config::local_http_host;
        return scheme && host;
    }
    if (a->host == config::style_sentinel_host) return false;
    // On the service origin the entry pages are refused and other paths pass. A bare origin is
    // caught too, because parse turns its empty path into "/". Other origins fall through to true.
    if (service() && same_origin(*a, *service()))
        return a->path != "/" && a->path != "/index.html" && a->path != "/home.html";
    return true;
}

bool to_browser(windows::Nav rule, std::string_view uri) {
    if (rule != windows::Nav::chat || uri.size() > 8192) return false;
    // Unsigned, so the bytes of UTF-8 text stay above 0x7f instead of turning negative and failing
    // the test below.
    for (unsigned char c : uri)
        if (c <= 0x20 || c == 0x7f) return false;
    auto a = parse(uri);
    return a && (a->scheme == "http" || a->scheme == "https") && !a->host.empty() &&
           a->host != config::style_sentinel_host;
}

bool local_page(std::string_view uri) {
    auto a = parse(uri);
    return a && a->scheme == config::scheme && a->host == "localhost" && a->port == -1;
}

bool local_main(std::string_view uri) {
    auto a = parse(uri);
    if (!a || a->port != -1 || a->path != "/client/app.html") return false;
    return (a->scheme == config::scheme && a->host == "localhost") ||
           (a->scheme == "http" && a->host == config::local_http_host);
}

bool quick_page(std::string_view uri) {
    auto a = parse(uri);
    if (!a || a->port != -1 || a->path != "/quick.html") return false;
    return (a->scheme == config::scheme && a->host == "localhost") ||
           ((a->scheme == "http" || a->scheme == "https") && a->host == config::local_http_host);
}

bool cloud_main(std::string_view uri) {
    auto a = parse(uri);
    return a && service() && origin(*a) == origin(*service()) && a->path == "/app.html";
}

bool bridge_allowed(std::string_view label, std::string_view uri) {
    const windows::Entry* w = windows::find(label);
    if (!w) return false;
    // A local page is accepted for any label in the table, while the service page also needs a row
    // marked Origin::service.
    return local_page(uri) || (w->bridge == windows::Origin::service && cloud_main(uri));
}

}  // namespace navigation
