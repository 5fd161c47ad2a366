#include "host/console_text.h"

#include "lib/cp437.h"

namespace host {

namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

// The terminal gets what the text screen shows and never a control code of
// its own: line ends stay line ends, a tab becomes the spaces DOS expands it
// to, a bell or a backspace (which the screen acts on, not shows) is left
// out, and every other control byte is the picture the VGA draws for it.
std::string Cp437ToUtf8::convert(const uint8_t* text, size_t count) {
    std::string out;
    out.reserve(count + count / 2);
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte = text[i];
        if (pendingCr_) {
            pendingCr_ = false;
            if (byte != '\n') out.push_back('\r');
        }
        if (byte == '\r') {
            pendingCr_ = true;
            column_ = 0;
            continue;
        }
        if (byte == '\n') {
            out.push_back('\n');
            column_ = 0;
        } else if (byte == '\t') {
            do
                out.push_back(' ');
            while (++column_ % 8 != 0);
        } else if (byte == 0x07 || byte == 0x08) {
            continue;
        } else if (byte < 0x20 || byte == 0x7F) {
            const char32_t glyph = cp437::glyphOf(byte);
            appendUtf8(out, glyph == 0 ? U' ' : glyph); // 00h is a blank cell
            ++column_;
        } else {
            out += cp437::toUtf8(byte);
            ++column_;
        }
    }
    return out;
}

std::string Cp437ToUtf8::flush() {
    if (!pendingCr_) return {};
    pendingCr_ = false;
    return "\r";
}

} // namespace host
