// The two sixteen-colour palettes made from one colour: the entries of the
// sample's palettes in its blue-grey (the panel, the gradient, the banner,
// the text pages' ground and emblem) keep their lightness and turn to the
// colour's hue, as far from grey as the colour is; the labels, the panel's
// letters, the greys of the chrome and the gold keep theirs, so that every
// report reads alike. A report's own colour keeps the screens' light and
// dark, and the sample's colour gives the sample's palettes.
#include "dataset/builtin.h"
#include "dataset/folder.h"

#include <algorithm>
#include <cmath>

namespace dataset {

namespace {

using Levels = std::array<double, 3>;

// An 8-bit level as the nearest 6-bit DAC level, which a VGA shows it as.
double toDac(uint8_t v) {
    return static_cast<double>((v * 63 + 127) / 255);
}

double luma(const Levels& c) {
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
}

// The turn and the stretch that take the sample's colour to `colour`.
struct Shift {
    double cosine = 1, sine = 0, scale = 1;
};

constexpr double MostVivid = 2.0; // times the sample's distance from grey

Shift shiftTo(const std::array<uint8_t, 3>& colour) {
    if (colour == DefaultColour) return {};
    auto chroma = [](const std::array<uint8_t, 3>& rgb) {
        const Levels c{toDac(rgb[0]), toDac(rgb[1]), toDac(rgb[2])};
        const double y = luma(c);
        return std::array<double, 2>{c[2] - y, c[0] - y};
    };
    const auto from = chroma(DefaultColour), to = chroma(colour);
    const double turn = std::atan2(to[1], to[0]) - std::atan2(from[1], from[0]);
    const double scale = std::hypot(to[0], to[1]) / std::hypot(from[0], from[1]);
    return {std::cos(turn), std::sin(turn), std::min(scale, MostVivid)};
}

// One entry turned: its lightness kept, its colour turned and stretched,
// and drawn back towards grey as far as the DAC's range needs.
void turn(const uint8_t* from, uint8_t* to, const Shift& shift) {
    const Levels c{double(from[0]), double(from[1]), double(from[2])};
    const double y = luma(c);
    const double cb = c[2] - y, cr = c[0] - y;
    const double b = shift.scale * (cb * shift.cosine - cr * shift.sine);
    const double r = shift.scale * (cb * shift.sine + cr * shift.cosine);
    const double g = -(0.299 * r + 0.114 * b) / 0.587;
    double keep = 1;
    for (const double d : {r, g, b}) {
        if (d > 1e-9) keep = std::min(keep, (63 - y) / d);
        if (d < -1e-9) keep = std::min(keep, y / -d);
    }
    keep = std::max(keep, 0.0);
    const double out[3] = {y + keep * r, y + keep * g, y + keep * b};
    for (int k = 0; k < 3; ++k)
        to[k] = static_cast<uint8_t>(std::clamp(std::lround(out[k]), 0L, 63L));
}

} // namespace

Palettes palettesFrom(const std::array<uint8_t, 3>& colour) {
    Palettes out;
    if (colour == DefaultColour) {
        std::copy(std::begin(data::builtin::MenuPalette), std::end(data::builtin::MenuPalette),
                  out.menu.begin());
        std::copy(std::begin(data::builtin::TextPalette), std::end(data::builtin::TextPalette),
                  out.text.begin());
        return out;
    }
    const Shift shift = shiftTo(colour);
    constexpr bool MenuTurns[16] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1};
    constexpr bool TextTurns[16] = {1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        const uint8_t* menu = &data::builtin::MenuPalette[3 * i];
        const uint8_t* text = &data::builtin::TextPalette[3 * i];
        if (MenuTurns[i])
            turn(menu, &out.menu[3 * i], shift);
        else
            std::copy(menu, menu + 3, &out.menu[3 * i]);
        if (TextTurns[i])
            turn(text, &out.text[3 * i], shift);
        else
            std::copy(text, text + 3, &out.text[3 * i]);
    }
    return out;
}

std::optional<std::array<uint8_t, 3>> colourOf(const Palettes& palettes) {
    if (palettesFrom(DefaultColour) == palettes) return DefaultColour;
    // Only the DAC's levels of a colour count, so the 64^3 of them are all
    // the palettes there are; of those that give these, the one nearest the
    // sample's in lightness reads most like the hue it stands for. Entry 9
    // of the menu tells most of them apart at once.
    std::optional<std::array<uint8_t, 3>> best;
    double bestDistance = 0;
    const double wanted =
        luma({toDac(DefaultColour[0]), toDac(DefaultColour[1]), toDac(DefaultColour[2])});
    for (int r = 0; r < 64; ++r)
        for (int g = 0; g < 64; ++g)
            for (int b = 0; b < 64; ++b) {
                const std::array<uint8_t, 3> colour{eightBitLevel(r), eightBitLevel(g),
                                                    eightBitLevel(b)};
                const double distance = std::abs(luma({double(r), double(g), double(b)}) - wanted);
                if (best && distance >= bestDistance) continue;
                const Shift shift = shiftTo(colour);
                uint8_t probe[3];
                turn(&data::builtin::MenuPalette[27], probe, shift);
                if (!std::equal(probe, probe + 3, &palettes.menu[27])) continue;
                if (palettesFrom(colour) != palettes) continue;
                best = colour;
                bestDistance = distance;
            }
    return best;
}

} // namespace dataset
