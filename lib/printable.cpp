#include "lib/printable.h"

#include <cstdint>

namespace terminal {

namespace {

// The code point of the whole UTF-8 sequence at the start of `s` and its
// length, or 0 for a byte that begins none (overlong forms, surrogates and
// code points past U+10FFFF are none).
std::size_t decode(std::string_view s, std::uint32_t& code) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const std::size_t length = b(0) >= 0xF0 ? 4 : b(0) >= 0xE0 ? 3 : b(0) >= 0xC2 ? 2 : 0;
    if (length == 0 || b(0) > 0xF4 || s.size() < length) return 0;
    code = b(0) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b(i) & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// C1 controls, and the marks that reorder or hide what a terminal shows.
bool hidden(std::uint32_t code) {
    return code < 0xA0 || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) ||
           code == 0xFEFF;
}

void hex(std::string& out, std::uint32_t value, int digits) {
    static const char Digits[] = "0123456789ABCDEF";
    for (int d = digits - 1; d >= 0; --d)
        out += Digits[(value >> (4 * d)) & 15];
}

} // namespace

std::string printable(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(text.size());
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++shown) {
        if (shown >= limit) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            ++i;
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r') {
            out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
            ++i;
            continue;
        }
        std::uint32_t code = 0;
        const std::size_t length = c < 0x80 ? 0 : decode(text.substr(i), code);
        if (length == 0) {
            out += "\\x";
            hex(out, c, 2);
            ++i;
        } else if (hidden(code)) {
            out += "\\u";
            hex(out, code, 4);
            i += length;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

} // namespace terminal
