// Standard Base64 codec.
#include "lib/helpers/base64.hpp"

#include <array>
#include <cstdint>

namespace base64 {

// Turns bytes into Base64 text and back, three bytes to four characters. Both directions rest on
// this one alphabet: encode indexes it, and decode uses the inverse table that values() builds
// from it on first use.
static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups, so 4 bytes give (4 + 2) / 3 * 4 = 8 characters and empty input
    // gives none. The size is exact, and the indexed writes below fill it.
    out.resize((bytes.size() + 2) / 3 * 4);
    auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 0, o = 0;
    for (; i + 3 <= n; i += 3) {
        std::uint32_t v = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
        out[o++] = alphabet[v >> 18];
        out[o++] = alphabet[v >> 12 & 63];
        out[o++] = alphabet[v >> 6 & 63];
        out[o++] = alphabet[v & 63];
    }
    // One byte is left: "M" is 0x4D, v is 0x4D0000, and the indexes 19 and 16 give "TQ==".
    if (n - i == 1) {
        std::uint32_t v = in[i] << 16;
        out[o++] = alphabet[v >> 18];
        out[o++] = alphabet[v >> 12 & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (n - i == 2) {
        std::uint32_t v = in[i] << 16 | in[i + 1] << 8;
        out[o++] = alphabet[v >> 18];
        out[o++] = alphabet[v >> 12 & 63];
        out[o++] = alphabet[v >> 6 & 63];
        out[o++] = '=';
    }
    return out;
}

static const std::array<signed char, 256>& values() {
    static const auto table = [] {
        std::array<signed char, 256> t;
        // Characters outside the alphabet stay at -1, "=" included, so a misplaced "=" fails the
        // lookup in decode.
        t.fill(-1);
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        return t;
    }();
    return table;
}

std::optional<std::string> decode(std::string_view text) {
    if (text.size() % 4) return std::nullopt;
    const auto& v = values();
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int fill = 0;
        // Only the last quad may carry a fill; the loop below then skips those characters.
        if (last && text[i + 3] == '=') fill = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t quad = 0;
        for (int k = 0; k < 4 - fill; ++k) {
            int d = v[static_cast<unsigned char>(text[i + k])];
            if (d < 0) return std::nullopt;
            // The first character lands in bits 18 to 23. "TQ==" gives 0x4D0000 and decodes to
            // "M", while "TR==" gives 0x4D1000 and is refused for its leftover bits.
            quad |= std::uint32_t(d) << (18 - 6 * k);
        }
        // The bits a fill leaves over must be zero, or two texts would decode alike.
        if ((fill == 1 && (quad & 0xFF)) || (fill == 2 && (quad & 0xFFFF))) return std::nullopt;
        out.push_back(char(quad >> 16));
        if (fill < 2) out.push_back(char(quad >> 8 & 0xFF));
        if (fill < 1) out.push_back(char(quad & 0xFF));
    }
    return out;
}

}  // namespace base64
