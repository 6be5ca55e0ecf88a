// The selected-text reader: PRIMARY selection to the quick panel's irtaSelection hook.
#include "lib/window/selection.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <vector>

#include "lib/helpers/later.hpp"
#include "lib/frame/page_scripts.hpp"
#include "platform/contracts/primary.hpp"
#include "lib/window/quick.hpp"
#include "platform/contracts/shell.hpp"

namespace app {

// What password entries export instead of their text.
static bool mask(UChar32 c) { return c == 0x25CF || c == 0x2022; }

// Works on whole code points, so the cut cannot split a character. Trimming comes before the cut,
// so outer white space does not use up the limit.
std::string clean_selection(std::string_view raw) {
    std::vector<UChar32> chars;
    chars.reserve(raw.size());
    for (int32_t i = 0, n = int32_t(raw.size()); i < n;) {
        UChar32 c;
        U8_NEXT(raw.data(), i, n, c);
        chars.push_back(c < 0 ? 0xFFFD : c);
    }
    size_t begin = 0, end = chars.size();
    while (begin < end && u_isUWhiteSpace(chars[begin])) ++begin;
    while (end > begin && u_isUWhiteSpace(chars[end - 1])) --end;
    // Starts true only for a text that is not empty, and one ordinary character clears it: "••••"
    // gives an empty string, "••a" is kept whole.
    bool masked = begin < end;
    for (size_t i = begin; i < end && masked; ++i) masked = mask(chars[i]);
    if (masked) return "";
    // The limit counts from the first kept character: with 3 leading spaces and 12000 characters
    // after them, end becomes 11003.
    end = std::min(end, begin + selection_limit);
    std::string out;
    out.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        char buffer[4];
        int32_t at = 0;
        UBool error = false;
        U8_APPEND(buffer, at, 4, chars[i], error);
        if (!error) out.append(buffer, size_t(at));
    }
    return out;
}

void read_selection() {
    auto raw = primary::read();
    // Having no selection is treated like an empty one: the panel still opens and its hook gets an
    // empty string.
    std::string text = raw ? clean_selection(*raw) : "";
    quick(false);
    if (shell::exists("quick")) shell::eval("quick", "window.irtaSelection?.(" + page_scripts::literal(text) + ")");
}

void selection() {
    // The system refused a thread: the request is dropped.
    later::start(read_selection);
}

}  // namespace app
