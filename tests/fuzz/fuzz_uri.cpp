// The address reader behind the navigation and bridge rules: any bytes, no crash, and the path it
// gives reads again as itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/frame/navigation.hpp"
#include "lib/helpers/uri.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto p = uri::parse(input)) {
        if (p->scheme.empty()) __builtin_trap();
        if (p->authority && p->host.find('\0') != std::string::npos) __builtin_trap();
        if (p->authority && !p->path.empty() && p->path[0] != '/') __builtin_trap();
        if (p->authority) {
            auto q = uri::parse(p->scheme + "://x" + p->path);
            if (!q || q->path != p->path) __builtin_trap();
        }
    }
    if (auto f = uri::file_path(input))
        if (f->empty() || (*f)[0] != '/' || f->find('\0') != std::string::npos) __builtin_trap();
    navigation::allowed(windows::Nav::chat, input);
    navigation::bridge_allowed("main", input);
    return 0;
}
