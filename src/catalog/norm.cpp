// Name normalisation for matching: ICU for the general case, a byte loop for plain ASCII.
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "catalog/catalog.hpp"

namespace catalog {

// Reduces a name to its lower-case letters and digits so that different spellings compare equal.
// Pure ASCII text takes a byte loop; a single byte of 0x80 or above sends the whole string through
// ICU, which lowercases first and then filters code point by code point. Both paths drop spaces
// and punctuation, so "Foo-Bar 2" becomes "foobar2".
static bool ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

static bool kept(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    auto gc = u_charType(c);
    return gc == U_DECIMAL_DIGIT_NUMBER || gc == U_LETTER_NUMBER || gc == U_OTHER_NUMBER;
}

std::string norm(std::string_view text) {
    std::string out;
    if (ascii(text)) {
        out.reserve(text.size());
        for (char c : text) {
            if (c >= 'A' && c <= 'Z') out += static_cast<char>(c + 32);
            else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
        }
        return out;
    }
    // invalid UTF-8 becomes U+FFFD, which is then dropped
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.toLower(icu::Locale::getRoot());
    out.reserve(text.size());
    for (int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        // Steps by the length of the code point just read, one or two UTF-16 units, before the
        // fold below can change c.
        i += U16_LENGTH(c);
        if (c == 0x0451) c = 0x0435;  // ё → е
        if (!kept(c)) continue;
        char buf[4];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buf, n, c);
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace catalog
