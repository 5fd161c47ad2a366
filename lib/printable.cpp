#include "lib/printable.h"

#include "lib/utf8.h"

#include <cstdint>

namespace terminal {

namespace {

// C1 controls, and the marks that reorder or hide what a terminal shows.
bool hidden(char32_t code) {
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
        char32_t code = 0;
        const std::size_t length = c < 0x80 ? 0 : utf8::decode(text, i, code);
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
