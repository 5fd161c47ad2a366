/*
 * Paints a night view under either an aurora or a moon, above a lake or a snowfield. Two ridge
 * profiles are tabulated first, then skyAt and landAt each colour a point over the horizon, and
 * the shader picks between them through landAt's land flag. For a lake it asks both again at a
 * mirrored point. The random draws are made whether or not the chosen variant uses them, and moonX
 * still steers the land's light and the numeral's corner when an aurora replaces the moon.
 */
#include "scenes.h"

namespace photogen {

namespace {

// Stars sit one to a cell of a fine grid, most of them faint.
Vec3 stars(double x, double y, int seed, double density) {
    Vec3 sum;
    const int cx = int(std::floor(x / 3)), cy = int(std::floor(y / 3));
    // The eight cells around are searched as well, because a star near a cell's edge spills its
    // glow into the next one.
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i, gy = cy + j;
            // The hash decides whether a cell holds a star, so a higher density lets more cells
            // through.
            if (hash2(gx, gy, seed) > density) continue;
            const double sx = (gx + hash2(gx, gy, seed + 1)) * 3,
                         sy = (gy + hash2(gx, gy, seed + 2)) * 3;
            // The eighth power keeps most stars faint: a hash of 0.5 gives about 0.09, while one
            // near 1 gives about 7.
            const double b = std::pow(hash2(gx, gy, seed + 3), 8) * 7 + 0.06;
            const double d2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
            const double warm = hash2(gx, gy, seed + 4);
            const Vec3 tint = warm < 0.3   ? Vec3{1, 0.8, 0.6}
                              : warm > 0.8 ? Vec3{0.7, 0.8, 1.2}
                                           : Vec3{1, 1, 1};
            sum += tint * (b * std::exp(-d2 / 0.35));
        }
    return sum;
}

} // namespace

Photo nightScene(Rng& rng) {
    const int seed = int(rng.next() & 0xFFFF);
    const double horizonRow = rng.uniform(120, 140);
    const bool aurora = rng.below(2) == 0;
    const bool lake = rng.below(3) != 0;
    const Vec3 zenith = srgb(4, 6, 22), horizon = aurora ? srgb(14, 30, 50) : srgb(30, 34, 80);
    const double moonX = rng.uniform(40, 280), moonY = rng.uniform(25, 60),
                 moonR = rng.uniform(8, 13);
    const double bandAngle = rng.uniform(-0.8, 0.8), bandOffset = rng.uniform(-40, 40);
    const Vec3 auroraLow = srgb(60, 255, 140),
               auroraHigh = rng.below(2) ? srgb(200, 60, 200) : srgb(60, 120, 255);

    std::vector<double> ridgeFar(Width * 4 + 8), ridgeNear(Width * 4 + 8);
    const double farHeight = rng.uniform(25, 45), nearHeight = rng.uniform(10, 22);
    for (std::size_t i = 0; i < ridgeFar.size(); ++i) {
        // Four entries lie before x = 0, so the tables start at x = -1 and run slightly past the
        // right edge.
        const double x = (double(i) - 4) / 4;
        ridgeFar[i] = horizonRow - farHeight * (0.3 + ridged(x * 0.008, 0.5, 6, seed + 1));
        // The clamp holds the near ridge between 0.2 and 1 times nearHeight, so it stays at least
        // 2 rows above the horizon.
        ridgeNear[i] =
            horizonRow - nearHeight * (0.2 + 0.8 * clamp01(0.5 + fbm(x * 0.012, 2.5, 5, seed + 2)));
    }
    auto ridgeAt = [](const std::vector<double>& r, double x) {
        const double f = std::clamp(x * 4 + 4, 0.0, double(r.size() - 2));
        const int i = int(f);
        return mixd(r[std::size_t(i)], r[std::size_t(i) + 1], f - i);
    };
    // A cabin on the near shore, its window lit.
    const double cabinX = rng.uniform(30, 290);
    // Rows grow downward, so the base sits 3 rows inside the hill and the cabin doesn't float
    // where the ground slopes.
    const double cabinBase = ridgeAt(ridgeNear, cabinX) + 3;

    auto skyAt = [&](double x, double y) -> Vec3 {
        const double e = clamp01((horizonRow - y) / horizonRow);
        Vec3 c = mix(horizon, zenith, std::pow(e, 0.7));
        // The Milky Way: a soft band with a dark lane, and more stars in it.
        const double across = (y - horizonRow * 0.5 - bandOffset - (x - 160) * bandAngle) /
                              std::sqrt(1 + bandAngle * bandAngle);
        const double band = std::exp(-across * across / 900);
        const double dust = clamp01(0.5 + fbm(x * 0.03, y * 0.03, 5, seed + 5));
        // The lane takes away 70% of the glow at the centre and wears off much faster than the
        // band itself, leaving two brighter sides.
        c += Vec3{0.05, 0.05, 0.07} * (band * dust * (1 - 0.7 * std::exp(-across * across / 60)));
        c += stars(x, y, seed + 9, 0.05 + 0.12 * band) * (0.25 + 0.75 * e);
        if (aurora) {
            const double base =
                horizonRow - 30 - 35 * (0.5 + 0.5 * fbm(x * 0.006, 0.3, 4, seed + 6));
            const double above = base - y;
            // The smoothstep below is zero at -6, so skipping the rows under it leaves no visible
            // edge.
            if (above > -6) {
                const double rays =
                    0.4 + 0.6 * clamp01(0.5 + fbm(x * 0.12 + y * 0.01, 0.7, 3, seed + 7) * 1.4);
                // The curtain is brighter in folds and all but gone between them.
                const double folds = smoothstep(-0.2, 0.5, fbm(x * 0.012 + 3, 1.7, 3, seed + 12));
                const double fall = std::exp(-std::max(0.0, above) / 45) * smoothstep(-6, 2, above);
                c += mix(auroraLow, auroraHigh, clamp01(above / 70)) * (fall * rays * folds * 0.3);
            }
        } else {
            const double dx = x - moonX, dy = y - moonY;
            const double r = std::sqrt(dx * dx + dy * dy);
            c += Vec3{0.5, 0.55, 0.7} * (0.12 * std::exp(-r / 30) + 0.05 * std::exp(-r / 90));
            if (r < moonR + 1) {
                const double maria = 0.75 + 0.25 * fbm(dx * 0.25, dy * 0.25, 4, seed + 8);
                // The clamp matters because this branch runs up to one pixel outside the disc,
                // where the root's argument would be negative.
                const double limb = std::sqrt(clamp01(1 - r * r / (moonR * moonR)));
                const Vec3 moon = Vec3{2.2, 2.1, 1.9} * (maria * (0.6 + 0.4 * limb));
                // Blends the rim over one pixel: full moon at r = moonR - 0.5, plain sky at moonR
                // + 0.5.
                c = mix(c, moon, clamp01(moonR + 0.5 - r));
            }
        }
        return c;
    };
    const Vec3 moonLight = aurora ? srgb(40, 90, 70) : srgb(60, 70, 110);
    // Sets land on every path, and the colour means something only when it is true. The near hill
    // is tested first so that it hides the far one.
    auto landAt = [&](double x, double y, bool& land) -> Vec3 {
        land = true;
        const double near = ridgeAt(ridgeNear, x);
        if (y >= near) {
            if (std::fabs(x - cabinX) < 6 && y > cabinBase - 7 && y < cabinBase) {
                const bool window =
                    std::fabs(x - cabinX - 1.5) < 1.6 && y > cabinBase - 5 && y < cabinBase - 2.5;
                return window ? Vec3{3.0, 1.6, 0.6} : Vec3{0.004, 0.004, 0.006};
            }
            return Vec3{0.006, 0.007, 0.012} + moonLight * (0.02 * std::exp(-(y - near) / 4));
        }
        const double far = ridgeAt(ridgeFar, x);
        if (y >= far) {
            const double slope = ridgeAt(ridgeFar, x + 4) - ridgeAt(ridgeFar, x - 4);
            const double lit = clamp01(0.5 + 0.1 * slope * (moonX < 160 ? -1 : 1));
            return Vec3{0.01, 0.012, 0.025} + moonLight * (0.06 * lit * std::exp(-(y - far) / 25));
        }
        // The roof peaks 11 rows above the base and drops 0.7 rows per pixel sideways, so 5 pixels
        // out it starts 7.5 rows above the base.
        if (std::fabs(x - cabinX) < 6 && y > cabinBase - 11 && y < cabinBase &&
            y > cabinBase - 11 + std::fabs(x - cabinX) * 0.7)
            return Vec3{0.004, 0.004, 0.006}; // the roof, standing against the sky
        land = false;
        return {};
    };
    Shader shade = [&](double x, double y) -> Vec3 {
        bool land;
        const Vec3 l = landAt(x, y, land);
        // The row test is needed because landAt also reports land below the horizon, where the
        // near hill would otherwise cover the lake or snowfield.
        if (land && y < horizonRow) return l;
        if (y < horizonRow) return skyAt(x, y);
        if (!lake) {
            // A snowfield under the moon.
            const double depth = (y - horizonRow) / (Height - horizonRow);
            return moonLight * (0.25 + 0.25 * depth) *
                   (0.9 + 0.1 * fbm(x * 0.05, y * 0.3, 3, seed + 30));
        }
        const double depth = (y - horizonRow) / (Height - horizonRow);
        const double wave =
            std::sin(y * 2.1 + 4 * fbm(x * 0.03, y * 0.25, 3, seed + 31)) * (0.4 + 2.5 * depth);
        // With horizonRow 130, row 150 mirrors to row 110 before the ripple. The min keeps the
        // lookup above the horizon.
        const double my = std::min(2 * horizonRow - y + wave * 0.3, horizonRow - 0.01);
        bool land2;
        const Vec3 mirrored = landAt(x + wave, my, land2);
        const Vec3 r = land2 ? mirrored : skyAt(x + wave, my);
        return r * 0.6 + Vec3{0.002, 0.003, 0.006};
    };
    Canvas canvas = render(shade, 2);
    // Comes before tone mapping, while the cabin window and the moon still hold values above 1.
    bloom(canvas, 0.6, 0.6, 4);
    vignette(canvas, 0.2);
    Photo photo{toneMap(canvas, 1.3), rng.below(2) ? silverStyle() : chromeStyle()};
    // Puts the numeral on the side away from moonX.
    photo.numeral.corner = moonX > 160 ? Corner::TopLeft : Corner::TopRight;
    return photo;
}

} // namespace photogen
