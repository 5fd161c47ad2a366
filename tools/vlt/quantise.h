// Reducing a true-colour photo to the 242 entries 14..255 of a record.
#pragma once
#include "vlt/image_io.h"
#include "vlt/strip_scheme.h"

namespace vlt {

struct QuantiseSettings {
    int speed = 1;          // libimagequant's 1 (best) .. 10 (fastest)
    float dithering = 1.0f; // 0 none .. 1 full error diffusion
};

// `photo` must be 320x200. The palette is chosen at the DAC's 6 bits a
// component, so what the VGA shows is what the quantiser aimed for; entries
// 0..13 are the scheme, and no pixel uses them.
Record quantisePhoto(const RgbImage& photo, const StripScheme& scheme,
                     const std::array<std::uint8_t, HeaderSize>& header,
                     const QuantiseSettings& settings = {});

} // namespace vlt
