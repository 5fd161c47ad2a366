// The photo number, drawn large over a finished photo so that a screenshot
// tells which record is on screen. The digits are a stroke design of our own:
// each is a centre line of straight pieces and elliptic arcs, inked by its
// distance field, which gives the anti-aliased edge, the outline, the bevel
// and the drop shadow from one function.
#pragma once
#include "render.h"

namespace photogen {

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

struct NumeralStyle {
    // The face from top to bottom: above the middle it runs c0..c1, below it
    // c2..c3, the break at the middle giving the look of polished metal.
    Vec3 c0, c1, c2, c3;
    Vec3 outline{0.004, 0.004, 0.01};
    double height = 64; // of the ink, in pixels
    Corner corner = Corner::BottomRight;
    double margin = 10;
};

// Lays the number over `image` (sRGB), blending in linear light.
void drawNumber(vlt::RgbImage& image, int number, const NumeralStyle& style);

// The styles the sample photos pick from.
NumeralStyle chromeStyle();
NumeralStyle goldStyle();
NumeralStyle silverStyle();

} // namespace photogen
