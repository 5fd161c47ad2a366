// UTF-8 as every reader of text here takes it: one decoder, strict, so that
// an overlong form, a surrogate or a code point past U+10FFFF is never read
// as a character anywhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace utf8 {

// The length of the sequence at `at` (1 to 4) with its code point in `c`, or
// 0 when there is none there: a stray or missing continuation byte, a
// sequence cut short, an overlong form, a surrogate or past U+10FFFF.
inline size_t decode(std::string_view s, size_t at, char32_t& c) {
    const auto lead = static_cast<uint8_t>(s[at]);
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    if (length == 0 || s.size() - at < length) return 0;
    c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<uint8_t>(s[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        c = c << 6 | (next & 0x3F);
    }
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < Least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

} // namespace utf8
