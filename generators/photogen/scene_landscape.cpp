/*
 * Paints a mountain lake and returns it as a finished Photo. Random choices fix the mood, horizon
 * and shore, and four ridge profiles are tabulated once as rows per quarter pixel. The above
 * lambda colours a point over the horizon as land or sky, and the shader calls it again with
 * mirrored coordinates for the lake. The canvas is then vignetted and tone mapped. Draws from rng
 * follow a fixed order, so adding or moving one changes the picture a given generator state
 * yields.
 */
#include "scenes.h"

namespace photogen {

Photo landscapeScene(Rng& rng) {
    struct Mood {
        Vec3 zenith, horizon, sun, cloudLit, cloudShade, water;
        double sunElevation, exposure;
    };
    const Mood moods[] = {
        {srgb(22, 70, 165), srgb(160, 195, 230), srgb(255, 244, 220), srgb(255, 255, 255),
         srgb(140, 155, 185), srgb(10, 45, 70), 0.55, 1.05},
        {srgb(52, 92, 165), srgb(250, 205, 150), srgb(255, 190, 110), srgb(255, 225, 185),
         srgb(120, 110, 140), srgb(30, 50, 70), 0.12, 1.1},
        {srgb(34, 36, 100), srgb(245, 150, 115), srgb(255, 150, 90), srgb(255, 180, 150),
         srgb(90, 70, 110), srgb(25, 30, 55), 0.04, 1.25},
        {srgb(70, 115, 175), srgb(200, 212, 225), srgb(255, 250, 235), srgb(245, 248, 252),
         srgb(140, 150, 168), srgb(25, 55, 70), 0.35, 1.0},
    };
    // The bound of 4 has to match the number of rows in moods.
    const Mood& mood = moods[rng.below(4)];
    // Keeping 16 bits leaves room for the offsets added below, such as k * 1000, without
    // overflowing an int.
    const int seed = int(rng.next() & 0xFFFF);
    const double horizonRow = rng.uniform(104, 124);
    const double sunX = rng.uniform(-0.5, 0.5);
    Sky sky{mood.zenith, mood.horizon, mood.sun, normalize(Vec3{sunX, mood.sunElevation, 1}),
            0.018,       1.0};
    const double cover = rng.uniform(0.0, 0.3);

    Camera cam;
    cam.focal = 260;
    cam.horizonRow = horizonRow;

    // Ridge lines, far to near, sampled every quarter pixel.
    constexpr int Layers = 4;
    constexpr int Steps = Width * 4 + 8;
    std::array<std::vector<double>, Layers> tops;
    const double heights[Layers] = {rng.uniform(62, 92), rng.uniform(36, 56), rng.uniform(16, 28),
                                    rng.uniform(6, 14)};
    const double freqs[Layers] = {0.006, 0.010, 0.017, 0.03};
    for (int k = 0; k < Layers; ++k) {
        tops[std::size_t(k)].resize(Steps);
        const double offset = rng.uniform(0, 100);
        for (int i = 0; i < Steps; ++i) {
            const double x = (i - 4) / 4.0;
            double h =
                heights[k] * (0.25 + ridged(x * freqs[k] + offset, k * 3.1, 6, seed + k * 1000));
            if (k == Layers - 1) {
                // The nearest hill wears a forest: a row of pointed crowns.
                const double cell = std::floor(x / 4.5);
                double crown = 0;
                // Neighbouring cells are tried too, since a shifted crown can reach over its
                // cell's edge. A hash of 0.5 gives th = 9.5 and a half-width of 9.5 * 0.32 = 3.04
                // pixels, beyond which the term turns negative and the starting 0 wins.
                for (int c = -1; c <= 1; ++c) {
                    const double cx =
                        (cell + c) * 4.5 + 2.25 + (hash2(int(cell + c), k, seed) - 0.5) * 2.5;
                    const double th = 5 + 9 * hash2(int(cell + c), 7, seed);
                    crown = std::max(crown, th * (1 - std::fabs(x - cx) / (th * 0.32)));
                }
                h = h * 0.6 + crown;
            }
            // Rows grow downward, so a higher hill has a smaller stored value.
            tops[std::size_t(k)][std::size_t(i)] = horizonRow - h;
        }
    }
    auto topAt = [&](int k, double x) {
        // Inverts the sampling above: x = 10.1 gives f = 44.4, a blend 0.4 of the way from entry
        // 44 to entry 45. The clamp at Steps - 2 keeps i + 1 inside the table, because x + 6 or x
        // + wave may lie beyond the picture.
        const double f = std::clamp(x * 4 + 4, 0.0, double(Steps - 2));
        const int i = int(f);
        const double t = f - i;
        return mixd(tops[std::size_t(k)][std::size_t(i)], tops[std::size_t(k)][std::size_t(i) + 1],
                    t);
    };
    const Vec3 rock[Layers] = {srgb(112, 100, 96), srgb(88, 84, 70), srgb(58, 84, 52),
                               srgb(20, 40, 26)};
    const double haze[Layers] = {0.22, 0.14, 0.07, 0.03};
    const Vec3 shadowTint = mix(mood.zenith, Vec3{0.1, 0.1, 0.1}, 0.4) * 0.9;
    const double sunSide = sunX < 0 ? -1 : 1;
    const double snowLine = rng.uniform(48, 62);
    const Vec3 hazeColour = sky.eval(normalize(Vec3{0, 0.02, 1}));

    auto above = [&](double x, double y) -> Vec3 {
        // Goes from nearest to farthest, so the first ridge that reaches this row hides those
        // behind it, and the sky is what remains.
        for (int k = Layers - 1; k >= 0; --k) {
            const double top = topAt(k, x);
            if (y < top) continue;
            // A flank whose ridge climbs toward the sun faces it; gullies in
            // the rock turn toward or away from it on a smaller scale.
            const double slope = (topAt(k, x + 6) - topAt(k, x - 6)) / 12.0;
            const double facing = std::tanh(slope * 2.5 * sunSide);
            const double depthBelow = y - top;
            // Ribs and couloirs run down the slope: noise stretched along the fall line.
            const double rib =
                fbm(x * 0.14 - depthBelow * slope * 0.14, y * 0.022 + k * 5, 5, seed + 7 + k);
            // The ridge's facing fades with depth, to 37% of its weight 80 rows down, while the
            // ribs keep theirs.
            const double lit =
                clamp01(0.5 + 0.45 * facing * std::exp(-depthBelow / 80) + 0.45 * rib);
            const Vec3 light = mix(shadowTint, mood.sun * (0.75 + mood.sunElevation * 0.6), lit);
            Vec3 c = rock[k] * light * (0.9 + 0.2 * fbm(x * 0.25, y * 0.35, 3, seed + 17 + k));
            if (k <= 1) {
                const double heightAbove = horizonRow - y;
                // Noise, ribs and facing shift the height being compared, so the snow's edge is
                // ragged instead of following one row.
                const double snow =
                    smoothstep(snowLine - 3, snowLine + 3,
                               heightAbove + 10 * fbm(x * 0.05, y * 0.05, 4, seed + 99) - rib * 14 +
                                   facing * 4);
                c = mix(c, srgb(235, 240, 250) * light * 1.15, snow);
            }
            c = mix(c, hazeColour, haze[k] + smoothstep(horizonRow - 6, horizonRow, y) * 0.18);
            return c;
        }
        return cloudySky(sky, cam.ray(x, y), cover, seed + 500, mood.cloudLit, mood.cloudShade);
    };

    const Vec3 shoreColour = srgb(40, 48, 30);
    const bool shoreLeft = rng.below(2) == 0;
    const double shoreWidth = rng.uniform(70, 140);
    Shader shade = [&](double x, double y) -> Vec3 {
        // A grassy bank in one lower corner frames the lake.
        const double fromSide = shoreLeft ? x : Width - x;
        const double bank = Height - 4 - 26 * smoothstep(shoreWidth, 0, fromSide) -
                            4 * fbm(x * 0.05, 3, 4, seed + 40);
        // Tested before the horizon, so the bank covers the lake behind it.
        if (y > bank) {
            const double g = 0.6 + 0.5 * fbm(x * 0.3, y * 0.6, 4, seed + 41);
            return shoreColour * g * mix(Vec3{1, 1, 1}, mood.sun, 0.5) * (0.6 + mood.sunElevation);
        }
        if (y < horizonRow) return above(x, y);
        const double depth = (y - horizonRow) / (Height - horizonRow);
        const double wave =
            std::sin(y * 1.7 + 3 * fbm(x * 0.02, y * 0.2, 3, seed + 60)) * (0.5 + 3.0 * depth);
        // With horizonRow 110, row 130 looks up row 90 before the ripple shifts it. The min below
        // keeps a ripple near the shoreline from pushing the lookup under the horizon.
        const double mirrored = 2 * horizonRow - y + wave * 0.4;
        const Vec3 reflected = above(x + wave, std::min(mirrored, horizonRow - 0.01));
        const double fresnel = mixd(0.8, 0.35, std::pow(depth, 0.6));
        Vec3 c = mix(mood.water, reflected, fresnel);
        // Lines of light where the ripples catch the sky.
        c *= 1 + 0.08 * fbm(x * 0.05, y * 1.3, 3, seed + 61);
        return c;
    };
    Canvas canvas = render(shade, 2);
    vignette(canvas, 0.18);
    Photo photo{toneMap(canvas, mood.exposure * 0.85), rng.below(2) ? silverStyle() : goldStyle()};
    photo.numeral.corner = rng.below(2) ? Corner::TopRight : Corner::TopLeft;
    return photo;
}

} // namespace photogen
