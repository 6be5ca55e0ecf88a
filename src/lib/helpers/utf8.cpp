// UTF-8 text helpers over ICU.
#include "lib/helpers/utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace utf8 {

static icu::UnicodeString decode(std::string_view bytes) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), int32_t(bytes.size())));
}

static std::string encode(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool valid(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t i = 0, n = int32_t(bytes.size());
    if (bytes.size() > std::size_t(INT32_MAX)) return false;
    while (i < n) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

std::optional<std::u32string> code_points(std::string_view bytes) {
    if (bytes.size() > std::size_t(INT32_MAX)) return std::nullopt;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t i = 0, n = int32_t(bytes.size());
    std::u32string out;
    while (i < n) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0) return std::nullopt;
        out.push_back(char32_t(c));
    }
    return out;
}

std::string lossy(std::string_view bytes) { return encode(decode(bytes)); }

std::string lower(std::string_view text) {
    icu::UnicodeString u = decode(text);
    u.toLower(icu::Locale::getRoot());
    return encode(u);
}

std::string trim(std::string_view text) {
    icu::UnicodeString u = decode(text);
    int32_t begin = 0, end = u.length();
    while (begin < end && u_isUWhiteSpace(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
    while (end > begin) {
        int32_t prev = u.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(u.char32At(prev))) break;
        end = prev;
    }
    return encode(u.tempSubStringBetween(begin, end));
}

std::size_t length(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace utf8
