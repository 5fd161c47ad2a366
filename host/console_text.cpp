#include "host/console_text.h"

#include <iconv.h>

namespace host {
// The table of the upper half comes from iconv once. Bytes below 80h are
// ASCII, and 00h..1Fh stay control characters, which is what a console wants.
Cp437ToUtf8::Cp437ToUtf8() {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    for (int byte = 0x80; byte < 0x100; ++byte) {
        std::string& glyph = upper_[byte - 0x80];
        glyph = "?";
        if (cd == reinterpret_cast<iconv_t>(-1)) continue;
        char in[1] = {static_cast<char>(byte)};
        char utf8[8];
        char* inPtr = in;
        size_t inLeft = 1;
        char* outPtr = utf8;
        size_t outLeft = sizeof utf8;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
            glyph.assign(utf8, outPtr);
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

Cp437ToUtf8::~Cp437ToUtf8() = default;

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
            continue;
        }
        if (byte < 0x80)
            out.push_back(static_cast<char>(byte));
        else
            out += upper_[byte - 0x80];
    }
    return out;
}

std::string Cp437ToUtf8::flush() {
    if (!pendingCr_) return {};
    pendingCr_ = false;
    return "\r";
}

} // namespace host
