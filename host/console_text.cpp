#include "host/console_text.h"

#include "lib/cp437.h"

namespace host {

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
        } else {
            out += cp437::glyphUtf8(byte);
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
