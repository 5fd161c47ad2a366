#include "host/console_text.h"

#include "lib/cp437.h"

namespace host {
// Bytes below 80h pass as they are, so 00h..1Fh stay control characters,
// which is what a console wants.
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
        out += cp437::toUtf8(byte);
    }
    return out;
}

std::string Cp437ToUtf8::flush() {
    if (!pendingCr_) return {};
    pendingCr_ = false;
    return "\r";
}

} // namespace host
