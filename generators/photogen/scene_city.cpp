/*
 * Paints a city skyline over water straight in picture coordinates, with no camera or rays. Three
 * layers of buildings are first drawn up from the random stream. A sample above the water row then
 * asks skyline for a building and falls back to skyAt, while one below it averages three mirrored
 * looks at that same upper part. The shader runs on several threads, so it only reads the layers
 * and takes nothing from rng. Adding or moving a draw changes the picture that a seed gives.
 */
#include "scenes.h"

namespace photogen {

namespace {

// left and right are columns and top is a row, so a smaller top means a taller building.
struct Building {
    double left, right, top;
    int roof; // 0 flat, 1 antenna, 2 stepped, 3 spire
    int windowSeed;
    double lit; // share of windows lit
};

} // namespace

Photo cityScene(Rng& rng) {
    // 16 bits keep the seed small and non-negative, so the offsets that the noise adds to it can't
    // overflow.
    const int seed = int(rng.next() & 0xFFFF);
    const double waterRow = rng.uniform(135, 155);
    struct Mood {
        Vec3 zenith, horizon, glow;
        double windowScale;
    };
    const Mood moods[] = {
        {srgb(20, 30, 80), srgb(250, 140, 80), srgb(255, 120, 60), 1.0},
        {srgb(10, 14, 40), srgb(80, 60, 120), srgb(200, 100, 160), 1.3},
        {srgb(30, 60, 120), srgb(240, 190, 150), srgb(255, 170, 110), 0.7},
    };
    const Mood& mood = moods[rng.below(3)];

    constexpr int Layers = 3;
    std::array<std::vector<Building>, Layers> layers;
    const double maxHeight[Layers] = {95, 80, 55};
    const double widths[Layers][2] = {{6, 16}, {10, 24}, {16, 36}};
    for (int k = 0; k < Layers; ++k) {
        // Starts at or left of the picture's edge and runs on past the right one, so that both
        // sides are built up.
        double x = -rng.uniform(0, 20);
        while (x < Width + 10) {
            const double w = rng.uniform(widths[k][0], widths[k][1]);
            // The power favours low buildings, and the last factor lowers the skyline away from
            // column 160: at column 0 it is 1 - 0.4 * 160 / 200 = 0.68.
            const double h = maxHeight[k] * (0.25 + 0.75 * std::pow(rng.uniform(), 1.5)) *
                             (1 - 0.4 * std::fabs(x - 160) / 200);
            // Braces evaluate left to right, so these draws keep a fixed order, which the
            // arguments of a plain call would not.
            layers[std::size_t(k)].push_back({x, x + w, waterRow - h, rng.below(4),
                                              int(rng.next() & 0xFFFF), rng.uniform(0.15, 0.5)});
            x += w + (k == 2 ? rng.uniform(0, 10) : rng.uniform(-2, 3));
        }
    }
    const Vec3 body[Layers] = {mix(mood.horizon, mood.zenith, 0.6) * 0.35, srgb(16, 18, 30),
                               srgb(6, 7, 12)};
    const double windowSize[Layers] = {1.0, 1.5, 2.0};

    auto skyline = [&](double x, double y, bool& hit) -> Vec3 {
        hit = true;
        // The first building to cover the point returns at once, so the nearest layer, the last in
        // the array, has to be tried first.
        for (int k = Layers - 1; k >= 0; --k)
            for (const Building& b : layers[std::size_t(k)]) {
                if (x < b.left || x >= b.right) continue;
                const double mid = (b.left + b.right) / 2, w = b.right - b.left;
                double top = b.top;
                // At a width of 20 a stepped roof lowers the columns more than 6 from the middle
                // by 5 rows, and a spire adds 12 rows at the middle, falling to none at the walls.
                if (b.roof == 2 && std::fabs(x - mid) > w * 0.3) top += w * 0.25;
                if (b.roof == 3 && std::fabs(x - mid) < w * 0.5)
                    top -= (w * 0.5 - std::fabs(x - mid)) * 1.2;
                const bool antenna = b.roof == 1 && std::fabs(x - mid) < 0.5 && y > top - 14;
                if (y < top && !antenna) continue;
                if (antenna) {
                    // A red warning light at the tip.
                    return y < top - 12.5 ? Vec3{3, 0.2, 0.1} : body[k];
                }
                // Windows: a grid of cells, some lit warm, a few cool.
                const double cw = windowSize[k] * 2, ch = windowSize[k] * 2.4;
                const double lx = x - b.left - 1.5, ly = y - top - 2;
                Vec3 c = body[k] * (1 + 0.3 * (x - b.left) / w);
                if (lx > 0 && ly > 1 && x < b.right - 1.5 && y < waterRow - 2 && y > b.top + 2) {
                    const int col = int(lx / cw), row = int(ly / ch);
                    const bool inside = std::fmod(lx, cw) < windowSize[k] &&
                                        std::fmod(ly, ch) < windowSize[k] * 1.4;
                    // Hashing the cell gives a window the same state at every sample and in its
                    // reflection. The next two seeds choose its tint and brightness independently.
                    const double h = hash2(col, row, b.windowSeed);
                    if (inside && h < b.lit) {
                        const double kind = hash2(col, row, b.windowSeed + 1);
                        const Vec3 tone = kind < 0.7   ? Vec3{1.0, 0.65, 0.3}
                                          : kind < 0.9 ? Vec3{0.8, 0.85, 1.0}
                                                       : Vec3{0.5, 0.9, 1.0};
                        c = tone *
                            (mood.windowScale * (0.5 + 1.0 * hash2(col, row, b.windowSeed + 2))) *
                            (k == 0 ? 0.5 : 1.0);
                    } else if (inside) {
                        c = c * 0.7;
                    }
                }
                return c;
            }
        hit = false;
        return {};
    };
    auto skyAt = [&](double x, double y) {
        const double e = clamp01((waterRow - y) / waterRow);
        Vec3 c = mix(mood.horizon, mood.zenith, std::pow(e, 0.6));
        c += mood.glow *
             (0.15 * std::exp(-std::fabs(x - 200) / 150) * std::exp(-(waterRow - y) / 30));
        // The second factor has its edges reversed: cloud is full from row 10 upward and gone 30
        // rows above the water.
        const double cloud = smoothstep(0.1, 0.6, fbm(x * 0.008, y * 0.04, 5, seed + 3)) *
                             smoothstep(waterRow - 30, 10, y);
        return mix(c, mix(mood.zenith * 0.7, mood.glow * 0.6, clamp01(1.3 - e * 1.5)), cloud * 0.6);
    };
    auto above = [&](double x, double y) {
        bool hit;
        const Vec3 c = skyline(x, y, hit);
        return hit ? c : skyAt(x, y);
    };
    Shader shade = [&](double x, double y) -> Vec3 {
        if (y < waterRow) return above(x, y);
        // The harbour: ripples pull each light into a vertical streak.
        const double depth = (y - waterRow) / (Height - waterRow);
        Vec3 sum;
        for (int s = 0; s < 3; ++s) {
            const double wave =
                fbm(x * 0.04, y * 0.9 + s * 3.1, 3, seed + 10 + s) * (2 + 6 * depth);
            // With the water at row 140, row 150 looks at row 130 before the ripple shifts it. The
            // min keeps a ripple from pushing the look below the waterline.
            const double my = std::min(2 * waterRow - y + wave * 1.5, waterRow - 0.01);
            sum += above(x + wave * 0.3, my);
        }
        return sum * (0.55 / 3) + Vec3{0.004, 0.006, 0.012};
    };
    Canvas canvas = render(shade, 2);
    bloom(canvas, 0.5, 0.8, 3);
    vignette(canvas, 0.2);
    Photo photo{toneMap(canvas, 1.25), rng.below(2) ? goldStyle() : chromeStyle()};
    photo.numeral.corner = rng.below(2) ? Corner::TopLeft : Corner::TopRight;
    return photo;
}

} // namespace photogen
