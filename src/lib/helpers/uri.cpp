// Address reading for the navigation rules and the open event; the same answers the window
// system's parser gives, so a rule never sees an address differently from the page.
#include "lib/helpers/uri.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <memory>

#include "lib/helpers/utf8.hpp"

namespace uri {

namespace {

bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool hex(char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) { return digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
bool unreserved(char c) { return alpha(c) || digit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// Path, query and the rest stay escaped: unreserved escapes are decoded, the others written in
// upper case, bytes outside printable ASCII escaped. A broken escape spoils the address.
std::optional<std::string> normalized(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            if (i + 2 >= s.size() || !hex(s[i + 1]) || !hex(s[i + 2])) return std::nullopt;
            char d = char(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            if (unreserved(d)) out += d;
            else out += {'%', upper(s[i + 1]), upper(s[i + 2])};
            i += 2;
        } else if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            static const char digits[] = "0123456789ABCDEF";
            out += {'%', digits[static_cast<unsigned char>(c) >> 4], digits[c & 15]};
        } else {
            out += c;
        }
    }
    return out;
}

// Every escape decoded; nothing for a broken one.
std::optional<std::string> decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size() || !hex(s[i + 1]) || !hex(s[i + 2])) return std::nullopt;
        out += char(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
        i += 2;
    }
    return out;
}

// Dot segments removed the standard way (".." above the root stays at the root), in one pass.
std::string without_dots(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        if (in.starts_with("../")) in.remove_prefix(3);
        else if (in.starts_with("./") || in.starts_with("/./")) in.remove_prefix(2);
        else if (in == "/.") in = "/";
        else if (in.starts_with("/../") || in == "/..") {
            if (in.size() == 3) in = "/";
            else in.remove_prefix(3);
            std::size_t slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") in = {};
        else {
            std::size_t next = std::min(in.find('/', in[0] == '/' ? 1 : 0), in.size());
            out += in.substr(0, next);
            in.remove_prefix(next);
        }
    }
    return out;
}

// Four decimal parts up to 255, no leading zeros.
bool ipv4(std::string_view s) {
    std::size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part && (i >= s.size() || s[i++] != '.')) return false;
        std::size_t start = i;
        int value = 0;
        if (i < s.size() && s[i] == '0') ++i;
        else
            while (i < s.size() && digit(s[i]) && i - start < 3) value = value * 10 + (s[i++] - '0');
        if (i == start || value > 255 || (i < s.size() && digit(s[i]))) return false;
    }
    return i == s.size();
}

// Eight groups of up to four hex digits, one run of them shortened to "::", the last two
// possibly written as IPv4, then possibly a zone after "%".
bool ipv6(std::string_view s) {
    std::size_t p = 0;
    int groups = 0;
    bool skipped = false;
    auto at = [&](std::size_t i) { return i < s.size() ? s[i] : '\0'; };
    while (p < s.size() && s[p] != '%' && groups < 8) {
        if (p != 0 || (at(0) == ':' && at(1) == ':')) {
            if (s[p] != ':') return false;
            ++p;
        }
        if (at(p) == ':' && !skipped) {
            skipped = true;
            ++groups;
            if (p + 1 >= s.size()) ++p;
            continue;
        }
        std::size_t end = p;
        while (end < s.size() && hex(s[end])) ++end;
        if (end == p || end > p + 4) return false;
        if (at(end) == '.') {
            if ((groups == 6 && !skipped) || (groups <= 6 && skipped)) return ipv4(s.substr(p));
            return false;
        }
        ++groups;
        p = end;
    }
    return (p >= s.size() || (s[p] == '%' && p + 1 < s.size())) && (groups == 8 || skipped);
}

bool ip_address(std::string_view s) {
    if (s.find(':') != std::string_view::npos) return ipv6(s);
    return ipv4(s);
}

// "[v6]" or "[v6%25zone]": the address without brackets, the zone decoded.
std::optional<std::string> ip_literal(std::string_view s) {
    std::string inner(s.substr(1, s.size() - 2));
    std::string zone;
    if (std::size_t pct = inner.find('%'); pct != std::string::npos) {
        if (inner.compare(pct + 1, 2, "25") != 0 || pct + 3 >= inner.size()) return std::nullopt;
        auto z = decoded(std::string_view(inner).substr(pct + 3));
        if (!z) return std::nullopt;
        zone = "%" + *z;
        inner.resize(pct);
    }
    if (inner.find(':') == std::string::npos || !ipv6(inner)) return std::nullopt;
    return inner + zone;
}

std::optional<std::string> ascii_name(const std::string& name) {
    for (unsigned char c : name)
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    static const std::unique_ptr<UIDNA, void (*)(UIDNA*)> idna(
        uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &status), uidna_close);
    if (!idna) return std::nullopt;
    std::string out(name.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    int32_t n = uidna_nameToASCII_UTF8(idna.get(), name.data(), int32_t(name.size()), out.data(), int32_t(out.size()),
                                       &info, &status);
    // Hyphen placement and empty labels pass, as they do for plain ASCII names.
    const uint32_t tolerated = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                               UIDNA_ERROR_HYPHEN_3_4;
    if (U_FAILURE(status) || (info.errors & ~tolerated)) return std::nullopt;
    out.resize(std::size_t(n));
    // One closing dot of the name is dropped.
    if (out.ends_with('.')) out.pop_back();
    return out;
}

std::optional<std::string> host_name(std::string_view raw) {
    if (raw.starts_with('[')) return ip_literal(raw);
    std::string plain(raw);
    if (!raw.empty() && digit(raw[0]) && ip_address(plain)) return plain;
    auto name = decoded(raw);
    // An address may not hide behind escapes; NUL and broken UTF-8 are refused.
    if (!name || name->find('\0') != std::string::npos || !utf8::valid(*name) || ip_address(*name))
        return std::nullopt;
    for (unsigned char c : *name)
        if (c >= 0x80) return ascii_name(*name);
    return name;
}

std::optional<int> port_number(std::string_view s) {
    if (s.empty()) return -1;
    int value = 0;
    for (char c : s) {
        if (!digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 65535) return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<Parts> parse(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::size_t i = 0;
    while (i < text.size() && (alpha(text[i]) || (i > 0 && (digit(text[i]) || text[i] == '.' || text[i] == '+' ||
                                                             text[i] == '-'))))
        ++i;
    if (i == 0 || i >= text.size() || text[i] != ':') return std::nullopt;
    Parts p;
    for (char c : text.substr(0, i)) p.scheme += lower(c);
    std::string_view rest = text.substr(i + 1);
    if (rest.starts_with("//")) {
        p.authority = true;
        rest.remove_prefix(2);
        std::size_t end = rest.find_first_of("/?#");
        std::string_view auth = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        if (std::size_t at = auth.find('@'); at != std::string_view::npos) {
            if (!normalized(auth.substr(0, at))) return std::nullopt;
            auth.remove_prefix(at + 1);
        }
        std::string_view host = auth, port;
        if (auth.starts_with('[')) {
            std::size_t close = auth.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = auth.substr(0, close + 1);
            if (close + 1 < auth.size()) {
                if (auth[close + 1] != ':') return std::nullopt;
                port = auth.substr(close + 2);
            }
        } else if (std::size_t colon = auth.find(':'); colon != std::string_view::npos) {
            host = auth.substr(0, colon);
            port = auth.substr(colon + 1);
        }
        auto name = host_name(host);
        auto number = port_number(port);
        if (!name || !number) return std::nullopt;
        p.host = *name;
        p.port = *number;
    }
    std::size_t end = rest.find_first_of("?#");
    auto path = normalized(rest.substr(0, end));
    if (!path) return std::nullopt;
    if (end != std::string_view::npos) {
        std::size_t hash = rest.find('#', end);
        if (hash != end && !normalized(rest.substr(end + 1, hash == std::string_view::npos ? hash : hash - end - 1)))
            return std::nullopt;
        if (hash != std::string_view::npos && !normalized(rest.substr(hash + 1))) return std::nullopt;
    }
    p.path = without_dots(*path);
    return p;
}

namespace {

// Escapes decoded for a file name: a broken escape, a NUL or an escaped slash spoils it.
std::optional<std::string> segment(std::string_view s) {
    auto d = decoded(s);
    if (!d) return std::nullopt;
    for (std::size_t i = 0, at = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            ++at;
            continue;
        }
        char c = (*d)[at++];
        if (c == '\0' || c == '/') return std::nullopt;
        i += 2;
    }
    return d;
}

}  // namespace

std::optional<std::string> file_path(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    if (text.size() < 5) return std::nullopt;
    for (std::size_t i = 0; i < 5; ++i)
        if (lower(text[i]) != "file:"[i]) return std::nullopt;
    std::string_view rest = text.substr(5);
    if (rest.find('#') != std::string_view::npos) return std::nullopt;
    if (rest.starts_with("///")) {
        rest.remove_prefix(2);
    } else if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        // The host is taken as written: an escaped "localhost" is no local host.
        std::string host;
        for (char c : rest.substr(0, slash)) host += lower(c);
        if (!host.empty() && host != "localhost") return std::nullopt;
        rest.remove_prefix(slash);
    }
    auto path = segment(rest);
    if (!path || !path->starts_with('/')) return std::nullopt;
    return path;
}

}  // namespace uri
