// The two sixteen-colour palettes, in 6-bit DAC levels. The folder reader uses
// them too, to tell the artist when a picture's own PNG palette shows
// other colours than the program will.
#include "dataset/builtin.h"

namespace data::builtin {

const uint8_t MenuPalette[Palette16Size] = {
    12, 12, 18, // 0 panel
    19, 13, 16, // 1 large letters and their edges
    17, 13, 15, // 2
    19, 13, 16, // 3
    22, 38, 38, // 4 label pixels over colour 0
    28, 36, 36, // 5 over colour 1
    27, 35, 35, // 6 over colour 2
    29, 37, 37, // 7 over colour 3
    16, 16, 24, // 8 gradient and artwork
    18, 18, 27, // 9
    20, 20, 20, // 10
    24, 24, 24, // 11
    25, 25, 25, // 12
    38, 38, 38, // 13
    12, 12, 18, // 14
    14, 14, 21, // 15
};

const uint8_t TextPalette[Palette16Size] = {
    12, 12, 18, // 0 background
    14, 14, 21, // 1 banner
    16, 16, 24, // 2 banner
    18, 18, 27, // 3 banner
    52, 52, 52, // 4 unused
    31, 31, 46, // 5 unused
    12, 16, 19, // 6 emblem
    0,  0,  0,  // 7 unused
    22, 38, 38, // 8 text
    49, 42, 45, // 9 banner
    48, 41, 28, // 10 banner
    44, 37, 26, // 11 banner
    39, 34, 23, // 12 banner
    35, 30, 21, // 13 banner
    25, 43, 43, // 14 text over the emblem
    0,  0,  0,  // 15 unused
};

} // namespace data::builtin
