/*
 * Renders sand dunes by marching a ray for each sample over a height function until it dips below
 * the surface. A hit takes its normal from nearby heights and its shadow from a second, coarser
 * march toward the sun; a ray that meets nothing shows the sky. The height function, the ceiling
 * `top` and the eye's height depend on one another and have to change together. The draws that
 * shape the scene are finished before rendering, as the shader runs on several threads.
 */
#include "scenes.h"

#include <numbers>

namespace photogen {

namespace {

// Dunes as a height field: crests run across the wind, each with a long
// windward back and a steep slip face, bent and varied by noise.
struct Dunes {
    int seed;
    double wavelength, height;

    double phase[6];

    // Sines, not noise: the marcher calls this a few hundred times a ray.
    double at(double x, double z) const {
        const double warp = 7 * std::sin(x * 0.021 + phase[0]) +
                            4 * std::sin(x * 0.047 + z * 0.013 + phase[1]) +
                            2 * std::sin(x * 0.11 - z * 0.03 + phase[2]);
        // The whole part of u numbers the dune, and the rest is the place across it. The x term
        // slants the crests.
        const double u = (z + warp + x * 0.25) / wavelength;
        const double cell = std::floor(u);
        const double p = u - cell;
        const double back = 0.8;
        // s climbs to 1 and falls back: a wavelength of 40 gives 32 units of back and 8 of slip
        // face. Both profiles are 1 at the crest and 0 at the foot, so they join without a step.
        const double s = p < back ? p / back : 1 - (p - back) / (1 - back);
        const double profile = p < back ? s * s * (3 - 2 * s) : s * (0.6 + 0.4 * s);
        // The size jumps from one dune to the next, but only where profile is 0, so the surface
        // doesn't tear.
        const double size = 0.65 + 0.35 * std::sin(x * 0.03 + cell * 2.3 + phase[3]);
        return height * profile * size +
               0.8 * std::sin(x * 0.05 + phase[4]) * std::sin(z * 0.04 + phase[5]);
    }
};

} // namespace

Photo dunesScene(Rng& rng) {
    const int seed = int(rng.next() & 0xFFFF);
    struct Mood {
        Vec3 zenith, horizon, sun, sand, shadow;
        double sunElevation;
    };
    const Mood moods[] = {
        {srgb(35, 90, 185), srgb(215, 205, 190), srgb(255, 240, 215), srgb(230, 150, 80),
         srgb(95, 70, 105), 0.2},
        {srgb(50, 60, 130), srgb(255, 175, 110), srgb(255, 190, 120), srgb(235, 150, 90),
         srgb(70, 40, 80), 0.08},
        {srgb(70, 110, 175), srgb(240, 220, 190), srgb(255, 245, 225), srgb(225, 170, 110),
         srgb(110, 90, 120), 0.14},
    };
    const Mood& mood = moods[rng.below(3)];
    Dunes dunes{seed, rng.uniform(28, 45), rng.uniform(5, 9), {}};
    for (double& ph : dunes.phase)
        ph = rng.uniform(0, 2 * std::numbers::pi);
    const double sunAngle = rng.uniform(0.6, 1.3); // drawn before its side
    const double sunAz = rng.below(2) ? sunAngle : -sunAngle;
    const Vec3 sunDir = normalize(Vec3{std::sin(sunAz), mood.sunElevation, std::cos(sunAz) * 0.6});
    Sky sky{mood.zenith, mood.horizon, mood.sun, sunDir, 0.02, 1.0};
    const Vec3 eye{0, dunes.height + rng.uniform(3, 6), 0};
    Camera cam =
        Camera::lookAt(eye, eye + Vec3{rng.uniform(-0.2, 0.2), rng.uniform(-0.16, -0.1), 1}, 260);
    const Vec3 hazeColour = sky.eval(normalize(Vec3{0, 0.02, 1}));

    // The dune term reaches at most height and the added sines 0.8, so this bounds Dunes::at from
    // above. Raise it with them, or the march would skip over crests.
    const double top = dunes.height + 0.9;
    auto march = [&](const Vec3& o, const Vec3& d, double maxT, double minStep, double growth,
                     double& hitT) {
        // Nothing stands above `top`: start where the ray comes down to it.
        double t = d.y < 0 && o.y > top ? std::max(0.5, (o.y - top) / -d.y) : 0.5;
        double prevT = t;
        for (int i = 0; i < 200 && t < maxT; ++i) {
            const Vec3 p = o + d * t;
            if (d.y >= 0 && p.y > top) return false; // above every crest, going up
            const double gap = p.y - dunes.at(p.x, p.z);
            if (gap < 0) {
                // The surface lies between the last point above it and this one below. Six
                // halvings cut a step of 6 to under 0.1.
                double lo = prevT, hi = t;
                for (int k = 0; k < 6; ++k) {
                    const double mid = (lo + hi) / 2;
                    const Vec3 q = o + d * mid;
                    (q.y - dunes.at(q.x, q.z) < 0 ? hi : lo) = mid;
                }
                // hi is the end just under the sand, which is why the shadow ray starts a little
                // higher.
                hitT = hi;
                return true;
            }
            prevT = t;
            // Steps grow with the gap and with distance, where detail looks smaller: at t = 200
            // and growth 0.03 a step is at least 6. minStep keeps a grazing ray moving.
            t += std::max({minStep, gap * 0.5, t * growth});
        }
        return false;
    };
    Shader shade = [&](double x, double y) -> Vec3 {
        const Vec3 d = cam.ray(x, y);
        double t;
        if (!march(cam.position, d, 600, 0.15, 0.03, t))
            return cloudySky(sky, d, -0.1, seed + 50, Vec3{1, 0.96, 0.9}, mood.shadow * 1.5);
        const Vec3 p = cam.position + d * t;
        const double e = 0.08;
        // Height differences across 2 * e in x and z, with 2 * e as the upward part, give the
        // slope's normal; level sand gives straight up.
        const Vec3 n = normalize(Vec3{dunes.at(p.x - e, p.z) - dunes.at(p.x + e, p.z), 2 * e,
                                      dunes.at(p.x, p.z - e) - dunes.at(p.x, p.z + e)});
        double shadow = 1, st;
        // Shadows need less care than the silhouette: bigger steps.
        if (march(p + Vec3{0, 0.05, 0}, sunDir, 40, 0.4, 0.1, st)) shadow = 0;
        // Ripples only change the shading, as they are too small to see as shape.
        const double ripple =
            std::sin(p.z * 5.5 + p.x * 1.3 + 3 * fbm(p.x * 0.2, p.z * 0.2, 2, seed + 9));
        const double sun = std::max(0.0, dot(n, sunDir)) * shadow * (1 + 0.12 * ripple);
        Vec3 c =
            mood.sand * (mood.sun * (sun * 1.6) + mood.shadow * 0.4 + mood.zenith * (0.12 * n.y));
        // Haze starts at 20 units and reaches 65% at 520, so at 270 it is 32.5%.
        return mix(c, hazeColour, smoothstep(20, 520, t) * 0.65);
    };
    Canvas canvas = render(shade, 2);
    vignette(canvas, 0.22);
    Photo photo{toneMap(canvas, 1.0), rng.below(2) ? chromeStyle() : silverStyle()};
    // A negative sunAz puts the sun on the left, so the number goes to the other side.
    photo.numeral.corner = sunAz < 0 ? Corner::TopRight : Corner::TopLeft;
    return photo;
}

} // namespace photogen
