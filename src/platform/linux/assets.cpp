// Lookup of the files the build assembled into the executable (cmake/embed.cmake).
#include "platform/linux/assets.hpp"

#include <cstring>
#include <string>
#include <unordered_map>

extern "C" {
// Serves files built into the executable by path, with their content type and policy header. The
// linked table is read into a map on the first lookup, and later lookups share that map. Results
// are views into the executable's own data, so nothing is copied and they stay valid while the
// program runs.
struct irta_asset {
    const char* name;
    const char* start;
    const char* end;
};
extern const irta_asset irta_assets[];
}

namespace assets {

static const std::unordered_map<std::string_view, std::string_view>& index() {
    static const auto map = [] {
        std::unordered_map<std::string_view, std::string_view> m;
        // The table ends at an entry whose name is null; without it the loop would run on. If a
        // name occurs twice, emplace keeps the first.
        for (const irta_asset* a = irta_assets; a->name; ++a)
            m.emplace(a->name, std::string_view(a->start, a->end - a->start));
        return m;
    }();
    return map;
}

std::optional<std::string_view> find(std::string_view path) {
    auto it = index().find(path);
    if (it == index().end()) return std::nullopt;
    return it->second;
}

std::string_view mime(std::string_view path) {
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
        {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".webp", "image/webp"}, {".gif", "image/gif"},
        {".ico", "image/x-icon"}, {".woff2", "font/woff2"}, {".woff", "font/woff"}, {".ttf", "font/ttf"},
        {".otf", "font/otf"}, {".wasm", "application/wasm"}, {".txt", "text/plain; charset=utf-8"},
        {".wav", "audio/wav"}, {".mp3", "audio/mpeg"},
    };
    // Compares endings with their dot and in exact case: "app.mjs" does not match ".js", and
    // "A.PNG" falls through to the general type.
    for (const auto& [ext, type] : types)
        if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return type;
    return "application/octet-stream";
}

std::string_view policy(std::string_view path) {
    // Pages state their own policy in a meta element; the header repeats the floor every page shares.
    if (path.size() >= 5 && path.substr(path.size() - 5) == ".html")
        return "object-src 'none'; base-uri 'none'; frame-ancestors 'self'";
    // A script's own policy binds it only when started as a worker: it loads embedded scripts
    // and reaches nothing else. A page's classic scripts keep the page's policy.
    if (path.size() >= 3 && path.substr(path.size() - 3) == ".js") return "default-src 'none'; script-src 'self'";
    return "";
}

}  // namespace assets
