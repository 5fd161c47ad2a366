// The text-mode character set: 256 glyphs of 8x16 in code page 437 order,
// converted at build time from the Terminus console font. The BIOS loads it
// into plane 2 when it sets a text mode.
#pragma once
#include <cstdint>

namespace platform {

extern const uint8_t TextFont[256][16];

} // namespace platform
