/*
 * Paints open sea under a low sun, with a headland on one side. Each pixel becomes a camera ray:
 * above the horizon it shows headland or sky, below it meets a flat water plane whose noise-made
 * slopes bend the reflection. Direct and reflected sky both go through skyAt, so the clouds and
 * sun in the water match those above. Bloom and vignette work on the canvas before tone mapping.
 */
#include "scenes.h"

namespace photogen {

Photo seaScene(Rng& rng) {
    struct Mood {
        Vec3 zenith, horizon, sun, cloudLit, cloudShade, water;
        double exposure;
    };
    const Mood moods[] = {
        {srgb(40, 40, 105), srgb(255, 150, 70), srgb(255, 160, 70), srgb(255, 170, 120),
         srgb(80, 50, 90), srgb(10, 12, 30), 1.0},
        {srgb(25, 45, 110), srgb(255, 190, 120), srgb(255, 200, 130), srgb(255, 215, 170),
         srgb(110, 90, 120), srgb(8, 20, 40), 0.95},
        {srgb(60, 30, 90), srgb(255, 120, 90), srgb(255, 130, 80), srgb(255, 140, 130),
         srgb(70, 35, 80), srgb(15, 8, 25), 1.05},
        {srgb(30, 70, 160), srgb(200, 210, 222), srgb(255, 235, 200), srgb(255, 250, 240),
         srgb(140, 140, 160), srgb(10, 30, 55), 0.9},
    };
    const Mood& mood = moods[rng.below(4)];
    const int seed = int(rng.next() & 0xFFFF);
    const double sunElevation = rng.uniform(0.015, 0.09);
    const double sunX = rng.uniform(-0.35, 0.35);
    Sky sky{mood.zenith, mood.horizon, mood.sun, normalize(Vec3{sunX, sunElevation, 1}),
            0.022,       1.6};
    const double cover = rng.uniform(0.05, 0.25);
    Camera cam;
    cam.focal = 240;
    cam.horizonRow = rng.uniform(105, 125);
    const double eyeHeight = 2.0;

    // A headland on one side, its ridge over the horizon in pixels.
    const bool headlandLeft = rng.below(2) == 0;
    const double headlandReach = rng.uniform(60, 150);
    const double headlandHeight = rng.uniform(12, 30);
    // Returns the ridge's height in rows over the horizon, falling to 0 at headlandReach from its
    // side; callers take 0 as no headland.
    auto headland = [&](double x) {
        const double from = headlandLeft ? x : Width - x;
        const double shape = smoothstep(headlandReach, 0, from);
        return headlandHeight * shape * (0.7 + 0.3 * ridged(x * 0.03, 1.5, 4, seed + 3)) *
               (shape > 0 ? 1 : 0);
    };
    const Vec3 headlandColour = mix(mood.cloudShade, Vec3{0, 0, 0}, 0.75);

    auto skyAt = [&](const Vec3& dir) {
        return cloudySky(sky, dir, cover, seed + 11, mood.cloudLit, mood.cloudShade);
    };
    Shader shade = [&](double x, double y) -> Vec3 {
        const double h = headland(x);
        if (y < cam.horizonRow) {
            if (h > 0 && y > cam.horizonRow - h) {
                // Haze lifts toward the sea, rim light along the crest.
                const double rim = std::exp(-(y - (cam.horizonRow - h)) * 0.9);
                return headlandColour + mood.sun * (0.12 * rim) + mood.horizon * 0.06;
            }
            return skyAt(cam.ray(x, y));
        }
        const Vec3 dir = cam.ray(x, y);
        // Distance along the ray to water eyeHeight below the camera: dir.y = -0.1 gives t = 20.
        // The floor of 1e-4 avoids dividing by zero near the horizon and caps t at 20000.
        const double t = eyeHeight / std::max(1e-4, -dir.y);
        const double px = dir.x * t, pz = dir.z * t;
        // Wave slopes from a few noise layers; far water averages to calm.
        const double calm = std::min(1.0, 40 / t);
        const double e = 0.15;
        auto height = [&](double a, double b) {
            return fbm(a * 0.35, b * 0.9, 4, seed + 20) * 0.6 +
                   fbm(a * 1.3, b * 3.1, 3, seed + 21) * 0.25;
        };
        // Central differences give the slope along each axis, and the normal leans against it.
        const double hx = (height(px + e, pz) - height(px - e, pz)) / (2 * e);
        const double hz = (height(px, pz + e) - height(px, pz - e)) / (2 * e);
        const Vec3 n = normalize(Vec3{-hx * 0.35 * calm, 1, -hz * 0.35 * calm});
        Vec3 r = reflect(dir, n);
        // A steep wave can send the ray downward, so it is flipped up to make skyAt look at sky.
        r.y = std::fabs(r.y);
        const double cosi = std::max(0.0, -dot(dir, n));
        // Schlick's approximation: looking straight down reflects 2%, while cosi = 0.1 reflects
        // about 60%, so distant water mirrors the sky most.
        const double fresnel = 0.02 + 0.98 * std::pow(1 - cosi, 5);
        Vec3 c = mood.water * (0.6 + 0.4 * calm) + skyAt(normalize(r)) * fresnel;
        // The headland's reflection darkens the water under it.
        const double hr = headland(x);
        // A headland 20 rows high darkens the 18 rows below the horizon.
        if (hr > 0 && y - cam.horizonRow < hr * 0.9) c = mix(c, headlandColour * 0.8, 0.8);
        return c;
    };
    Canvas canvas = render(shade, 2);
    bloom(canvas, 1.2, 0.35, 6);
    vignette(canvas, 0.25);
    Photo photo{toneMap(canvas, mood.exposure), rng.below(2) ? goldStyle() : chromeStyle()};
    // The numeral goes opposite the headland.
    photo.numeral.corner = headlandLeft ? Corner::TopRight : Corner::TopLeft;
    return photo;
}

} // namespace photogen
