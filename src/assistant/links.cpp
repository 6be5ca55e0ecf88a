// The parts of the WHATWG URL algorithm that links to web sites need, with ICU for IDNA.
#include "assistant/links.hpp"

#include <unicode/bytestream.h>
#include <unicode/idna.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/helpers/utf8.hpp"

namespace links {

namespace {

// Parses absolute web addresses into parts held in canonical form, joins such parts into text
// again, and escapes form values. parse cuts scheme, credentials, host, port, path, query and
// fragment from left to right, and the first part it cannot accept makes the whole result nullopt.
// The host goes through parse_host, which picks the IPv6, IPv4 or domain route. Credentials, path,
// query and fragment are escaped as they are stored, so serialize only adds separators.
constexpr char hex_digits[] = "0123456789ABCDEF";

void encode_byte(std::string& out, unsigned char b) {
    out += '%';
    out += hex_digits[b >> 4];
    out += hex_digits[b & 15];
}

// The percent-encode sets, by the bytes each adds to the C0 control set.
constexpr std::string_view fragment_set = " \"<>`";
constexpr std::string_view query_set = " \"#<>";
constexpr std::string_view special_query_set = " \"#<>'";
constexpr std::string_view path_set = " \"#<>?`{}";
constexpr std::string_view userinfo_set = " \"#<>?`{}/:;=@[\\]^|";

void encode_into(std::string& out, std::string_view text, std::string_view set) {
    // Bytes outside 0x20 to 0x7E are escaped whatever the set, so é (C3 A9) becomes %C3%A9. None
    // of the sets holds '%', so escapes already in the input pass through and are not escaped
    // twice.
    for (unsigned char b : text) {
        if (b < 0x20 || b > 0x7E || set.find(static_cast<char>(b)) != std::string_view::npos) encode_byte(out, b);
        else out += static_cast<char>(b);
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A '%' without two hex digits after it stays as it is: "%4" and "%zz" are kept, "%41"
        // becomes "A". The size check comes first, so both digits are read inside the string.
        if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string_view default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return "80";
    if (scheme == "https" || scheme == "wss") return "443";
    if (scheme == "ftp") return "21";
    return {};
}

// One IPv4 part: decimal, 0x hexadecimal or 0 octal.
std::optional<std::uint64_t> ip4_number(std::string_view s) {
    int radix = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        radix = 16;
        s.remove_prefix(2);
    } else if (s.size() >= 2 && s[0] == '0') {
        radix = 8;
        s.remove_prefix(1);
    }
    std::uint64_t v = 0;
    for (char c : s) {
        int d = hex_value(c);
        if (d < 0 || d >= radix) return std::nullopt;
        v = v * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
        // Each step starts with v at most 2^40, so multiplying by 16 cannot overflow 64 bits. ip4
        // allows no part above 2^32 - 1 and still rejects the value returned here.
        if (v > 0xFFFFFFFFull * 256) return v;  // already too large; stays too large
    }
    return v;
}

// Returns at least one part even for an empty string, so callers may use back(). "a.b." gives "a",
// "b" and "". The parts are views into the argument and must not outlive its text.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = s.find('.', start);
        parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Decides whether a host has to be an IPv4 address. Only the last label counts, after one trailing
// dot is dropped: "example.0x10" qualifies, and then fails in ip4 instead of passing as a domain.
// Plain digits are tested separately because "09" is not valid octal but must still qualify.
bool ends_in_number(std::string_view host) {
    auto parts = split_dots(host);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (last.empty()) return false;
    bool digits = true;
    for (char c : last) digits = digits && c >= '0' && c <= '9';
    return digits || ip4_number(last).has_value();
}

std::optional<std::string> ip4(std::string_view host) {
    auto parts = split_dots(host);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> n;
    for (auto p : parts) {
        if (p.empty()) return std::nullopt;
        auto v = ip4_number(p);
        if (!v) return std::nullopt;
        n.push_back(*v);
    }
    for (std::size_t i = 0; i + 1 < n.size(); ++i)
        if (n[i] > 255) return std::nullopt;
    std::uint64_t limit = 1ull << (8 * (5 - n.size()));
    if (n.back() >= limit) return std::nullopt;
    std::uint64_t addr = n.back();
    for (std::size_t i = 0; i + 1 < n.size(); ++i) addr += n[i] << (8 * (3 - i));
    return std::to_string(addr >> 24) + "." + std::to_string((addr >> 16) & 255) + "." +
           std::to_string((addr >> 8) & 255) + "." + std::to_string(addr & 255);
}

// Fills the groups from the left in one pass. piece is the next free slot; compress is the slot of
// the first group after "::", or -1 while none was seen.
std::optional<std::array<std::uint16_t, 8>> ip6(std::string_view in) {
    std::array<std::uint16_t, 8> a{};
    int piece = 0;
    int compress = -1;
    std::size_t p = 0;
    // Reading past the end gives '\0', which is no digit, colon or dot, so the lookahead below
    // needs no bounds checks.
    auto at = [&](std::size_t k) { return k < in.size() ? in[k] : '\0'; };
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (p < in.size()) {
        if (piece == 8) return std::nullopt;
        // This is the second colon of a pair, since a single one is consumed after its group
        // below. A second "::" is refused because the split of the zeros would be ambiguous.
        if (at(p) == ':') {
            if (compress != -1) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && hex_value(at(p)) >= 0) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p, ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return std::nullopt;
            // The digits just read as hexadecimal begin an IPv4 tail, so step back and read them
            // as decimal. The tail takes two slots, so at most six may be used before it.
            p -= static_cast<std::size_t>(length);
            if (piece > 6) return std::nullopt;
            int seen = 0;
            while (p < in.size()) {
                int v4 = -1;
                if (seen > 0) {
                    if (at(p) == '.' && seen < 4) ++p;
                    else return std::nullopt;
                }
                if (!(at(p) >= '0' && at(p) <= '9')) return std::nullopt;
                while (at(p) >= '0' && at(p) <= '9') {
                    int d = at(p) - '0';
                    if (v4 == -1) v4 = d;
                    else if (v4 == 0) return std::nullopt;
                    else v4 = v4 * 10 + d;
                    if (v4 > 255) return std::nullopt;
                    ++p;
                }
                a[piece] = static_cast<std::uint16_t>(a[piece] * 0x100 + v4);
                ++seen;
                if (seen == 2 || seen == 4) ++piece;
            }
            if (seen != 4) return std::nullopt;
            break;
        }
        if (at(p) == ':') {
            ++p;
            if (p >= in.size()) return std::nullopt;
        } else if (p < in.size()) {
            return std::nullopt;
        }
        a[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress != -1) {
        // Moves the groups after "::" to the end, last one first, leaving zeros behind. For
        // "1::2", compress is 2 and piece is 3, so a single swap takes the 2 from slot 2 to slot
        // 7.
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(a[piece], a[compress + swaps - 1]);
            --piece, --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return a;
}

std::string ip6_text(const std::array<std::uint16_t, 8>& a) {
    // Starting from length 1 keeps a lone zero group from being shortened, and the strict
    // comparison below picks the first of equally long runs.
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && a[j] == 0) ++j;
        if (j - i > best_len) best = i, best_len = j - i;
        i = j == i ? i + 1 : j;
    }
    std::string out = "[";
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && a[i] == 0) continue;
        ignore0 = false;
        if (best == i) {
            // A group before the run has already written its colon, so one more completes the
            // "::"; at the start both are needed.
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        static const char* lower = "0123456789abcdef";
        std::string h;
        unsigned v = a[i];
        do {
            h.insert(h.begin(), lower[v & 15]);
            v >>= 4;
        } while (v);
        out += h;
        if (i != 7) out += ':';
    }
    return out + "]";
}

// UTS 46 to ASCII with the URL rules: hyphen and length checks off, bidi and joiners on.
std::optional<std::string> domain_to_ascii(const std::string& domain) {
    // Created on first use and kept for the life of the process; concurrent first callers wait for
    // one initialisation. A failed creation is kept too, and every domain is then refused.
    static const icu::IDNA* idna = [] {
        UErrorCode e = U_ZERO_ERROR;
        auto* p = icu::IDNA::createUTS46Instance(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                                     UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                                 e);
        return U_SUCCESS(e) ? p : nullptr;
    }();
    if (!idna) return std::nullopt;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    icu::IDNAInfo info;
    UErrorCode e = U_ZERO_ERROR;
    idna->nameToASCII_UTF8(icu::StringPiece(domain.data(), static_cast<int32_t>(domain.size())), sink, info, e);
    // These length, hyphen and empty-label errors are masked out; any other error bit refuses the
    // domain.
    constexpr std::uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                      UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                      UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (U_FAILURE(e) || (info.getErrors() & ~ignored) != 0 || out.empty()) return std::nullopt;
    return out;
}

bool forbidden_in_domain(unsigned char c) {
    return c <= 0x20 || c == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool parse_host(std::string_view in, Url& url) {
    if (!in.empty() && in[0] == '[') {
        if (in.back() != ']') return false;
        auto a = ip6(in.substr(1, in.size() - 2));
        if (!a) return false;
        url.host = ip6_text(*a);
        url.ip6 = true;
        return true;
    }
    // Decoding comes before the IDNA mapping, so "ex%41mple.com" ends up as the same host as
    // "example.com".
    std::string domain = utf8::lossy(percent_decode(in));
    auto ascii = domain_to_ascii(domain);
    if (!ascii) return false;
    // Checked on the converted name, because decoding can bring in separators: the '/' from
    // "a%2Fb.com" must not reach the host.
    for (unsigned char c : *ascii)
        if (forbidden_in_domain(c)) return false;
    if (ends_in_number(*ascii)) {
        auto v4 = ip4(*ascii);
        if (!v4) return false;
        url.host = *v4;
        return true;
    }
    url.host = *ascii;
    return true;
}

// An escaped dot counts as a dot. The path buffer keeps '%' as typed, so these spellings arrive
// here intact.
bool single_dot(std::string_view s) { return s == "." || lower_ascii(s) == "%2e"; }
bool double_dot(std::string_view s) {
    std::string l = lower_ascii(s);
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

}  // namespace

std::optional<Url> parse(std::string_view raw) {
    // leading and trailing C0 controls and spaces go, tabs and newlines anywhere
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
    std::string s;
    for (char c : raw)
        if (c != '\t' && c != '\n' && c != '\r') s += c;

    Url url;
    std::size_t colon = s.find(':');
    // There is no base address to resolve against, so "example.com/a" fails here.
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = s[i];
        bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) return std::nullopt;
    }
    url.scheme = lower_ascii(std::string_view(s).substr(0, colon));
    if (url.scheme != "http" && url.scheme != "https" && url.scheme != "ws" && url.scheme != "wss" &&
        url.scheme != "ftp")
        return std::nullopt;

    std::size_t p = colon + 1;
    while (p < s.size() && (s[p] == '/' || s[p] == '\\')) ++p;
    std::size_t auth_end = s.find_first_of("/\\?#", p);
    if (auth_end == std::string::npos) auth_end = s.size();
    std::string_view authority = std::string_view(s).substr(p, auth_end - p);

    // The last '@' ends the credentials: "a@b@host" has the host "host" and the user name "a%40b".
    // The authority was cut off first, so an '@' in the path or query plays no part.
    std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view creds = authority.substr(0, at);
        std::size_t c = creds.find(':');
        encode_into(url.username, creds.substr(0, c), userinfo_set);
        if (c != std::string_view::npos) encode_into(url.password, creds.substr(c + 1), userinfo_set);
        authority.remove_prefix(at + 1);
        if (authority.empty()) return std::nullopt;
    }

    // the port follows the last colon outside brackets
    std::size_t port_colon = std::string_view::npos;
    // Colons inside brackets belong to an IPv6 address. Outside them the first colon ends the
    // host, so "a:1:2" has the port text "1:2" and fails on its second colon.
    bool bracket = false;
    for (std::size_t i = 0; i < authority.size(); ++i) {
        if (authority[i] == '[') bracket = true;
        else if (authority[i] == ']') bracket = false;
        else if (authority[i] == ':' && !bracket) {
            port_colon = i;
            break;
        }
    }
    std::string_view host = authority.substr(0, port_colon);
    if (host.empty()) return std::nullopt;
    if (port_colon != std::string_view::npos) {
        std::string_view port = authority.substr(port_colon + 1);
        std::uint32_t v = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + static_cast<std::uint32_t>(c - '0');
            if (v > 65535) return std::nullopt;
        }
        if (!port.empty()) {
            // Going through a number drops leading zeros before the comparison, so "0443" on https
            // counts as the default and leaves port empty.
            std::string text = std::to_string(v);
            if (text != default_port(url.scheme)) url.port = text;
        }
    }
    if (!parse_host(host, url)) return std::nullopt;

    // path, with dot segments resolved; a backslash counts as a slash
    p = auth_end;
    if (p < s.size() && (s[p] == '/' || s[p] == '\\')) ++p;
    std::vector<std::string> segments;
    std::string buffer;
    // The end is treated as one more separator, so the last segment is stored by the same
    // branches, and a missing path yields one empty segment, giving "/". The loop leaves p on the
    // '?', the '#' or the end, where the query and fragment steps continue.
    for (;; ++p) {
        char c = p < s.size() ? s[p] : '\0';
        bool end = p >= s.size() || c == '?' || c == '#';
        if (end || c == '/' || c == '\\') {
            bool slash = !end;
            // ".." drops the last segment, or nothing at the root. When a dot segment ends the
            // path, an empty segment keeps the closing slash: "/a/b/.." gives "/a/".
            if (double_dot(buffer)) {
                if (!segments.empty()) segments.pop_back();
                if (!slash) segments.emplace_back();
            } else if (single_dot(buffer)) {
                if (!slash) segments.emplace_back();
            } else {
                segments.push_back(buffer);
            }
            buffer.clear();
            if (end) break;
            continue;
        }
        encode_into(buffer, std::string_view(&s[p], 1), path_set);
    }
    for (auto& seg : segments) url.path += "/" + seg;
    if (url.path.empty()) url.path = "/";

    if (p < s.size() && s[p] == '?') {
        std::size_t hash = s.find('#', p);
        std::string_view q = std::string_view(s).substr(p + 1, hash == std::string::npos ? std::string::npos : hash - p - 1);
        // Set even when nothing follows the '?', so that serialize can write the bare '?' back.
        url.query.emplace();
        encode_into(*url.query, q, url.scheme == "ws" || url.scheme == "ftp" ? query_set : special_query_set);
        p = hash == std::string::npos ? s.size() : hash;
    }
    if (p < s.size() && s[p] == '#') {
        url.fragment.emplace();
        encode_into(*url.fragment, std::string_view(s).substr(p + 1), fragment_set);
    }
    return url;
}

std::string serialize(const Url& url) {
    std::string out = url.scheme + "://";
    if (!url.username.empty() || !url.password.empty()) {
        out += url.username;
        if (!url.password.empty()) out += ":" + url.password;
        out += "@";
    }
    out += url.host;
    if (!url.port.empty()) out += ":" + url.port;
    out += url.path;
    if (url.query) out += "?" + *url.query;
    if (url.fragment) out += "#" + *url.fragment;
    return out;
}

bool is_site(const Url& url) {
    return url.scheme == "https" && url.username.empty() && url.password.empty() && !url.ip6 &&
           url.host.find('.') != std::string::npos;
}

// The value is raw text, so unlike encode_into this escapes '%' as well: "a b%" becomes "a+b%25".
std::string form_encode(std::string_view value) {
    std::string out;
    for (unsigned char b : value) {
        bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '*' ||
                     b == '-' || b == '.' || b == '_';
        if (plain) out += static_cast<char>(b);
        else if (b == ' ') out += '+';
        else encode_byte(out, b);
    }
    return out;
}

}  // namespace links
