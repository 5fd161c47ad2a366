#include "scenes.h"

namespace photogen {

namespace {

struct Ball {
    Vec3 centre;
    double radius;
    Vec3 colour;
    double mirror; // share of light that is reflection
    double shine;  // specular exponent
};

struct World {
    std::vector<Ball> balls;
    Vec3 tileA, tileB;
    double tileSize;
    Sky sky;
    Vec3 lightDir;
    double lightSpread;
    Vec3 fog;
};

bool hitBall(const Ball& b, const Vec3& o, const Vec3& d, double& t) {
    const Vec3 oc = o - b.centre;
    const double half = dot(oc, d);
    const double c = dot(oc, oc) - b.radius * b.radius;
    const double disc = half * half - c;
    if (disc < 0) return false;
    const double s = std::sqrt(disc);
    double root = -half - s;
    if (root < 1e-4) root = -half + s;
    if (root < 1e-4) return false;
    t = root;
    return true;
}

// How much of the sun reaches `o`: a sphere's penumbra grows with the
// distance behind it, from how near the ray to the sun passes its edge.
double sunlight(const World& w, const Vec3& o, const Vec3& d) {
    double open = 1;
    for (const Ball& b : w.balls) {
        const Vec3 oc = b.centre - o;
        const double along = dot(oc, d);
        if (along <= 0) continue;
        const double miss = std::sqrt(std::max(0.0, dot(oc, oc) - along * along)) - b.radius;
        open = std::min(open, smoothstep(-w.lightSpread, w.lightSpread, miss / along));
    }
    return open;
}

// Light from the sky that a point on the floor does not get because the balls
// hide part of it: the closed form for a sphere over a plane.
double floorOcclusion(const World& w, const Vec3& p) {
    double open = 1;
    for (const Ball& b : w.balls) {
        const Vec3 v = b.centre - p;
        const double d2 = dot(v, v);
        const double cosine = std::max(0.0, v.y / std::sqrt(d2));
        open *= 1 - cosine * b.radius * b.radius / d2;
    }
    return open;
}

Vec3 trace(const World& w, Vec3 o, Vec3 d, int depth) {
    double nearest = 1e30;
    const Ball* hit = nullptr;
    for (const Ball& b : w.balls) {
        double t;
        if (hitBall(b, o, d, t) && t < nearest) {
            nearest = t;
            hit = &b;
        }
    }
    const double floorT = d.y < -1e-6 ? -o.y / d.y : 1e30;
    const Vec3 light = w.lightDir;
    if (!hit && floorT >= 1e30) return w.sky.eval(d);

    if (!hit || floorT < nearest) {
        const Vec3 p = o + d * floorT;
        const bool odd =
            (int(std::floor(p.x / w.tileSize)) + int(std::floor(p.z / w.tileSize))) & 1;
        const Vec3 base = odd ? w.tileA : w.tileB;
        const double sun = sunlight(w, p, light) * std::max(0.0, light.y);
        const double ambient = 0.28 * floorOcclusion(w, p);
        Vec3 c = base * (w.sky.sunColour * sun + w.sky.zenith * ambient);
        if (depth > 0) {
            const double fresnel = 0.04 + 0.5 * std::pow(1 + d.y, 5);
            c = c * (1 - fresnel) +
                trace(w, p + Vec3{0, 1e-4, 0}, reflect(d, {0, 1, 0}), depth - 1) * fresnel;
        }
        // Far tiles melt into the haze over the horizon.
        return mix(c, w.fog, smoothstep(8, 60, floorT));
    }

    const Ball& b = *hit;
    const Vec3 p = o + d * nearest;
    const Vec3 n = (p - b.centre) / b.radius;
    double lit = 1;
    for (const Ball& other : w.balls)
        if (&other != &b) {
            World single{{other}, {}, {}, 0, {}, {}, w.lightSpread, {}};
            lit = std::min(lit, sunlight(single, p, light));
        }
    const double diffuse = lit * std::max(0.0, dot(n, light));
    const Vec3 half = normalize(light - d);
    const double specular = lit * std::pow(std::max(0.0, dot(n, half)), b.shine);
    const double ambient = 0.25 * (0.6 + 0.4 * n.y);
    Vec3 c = b.colour * (w.sky.sunColour * diffuse + w.sky.zenith * ambient) * (1 - b.mirror);
    c += w.sky.sunColour * (specular * (0.6 + b.mirror * 2));
    if (depth > 0 && b.mirror > 0) {
        const double cosi = std::max(0.0, -dot(d, n));
        const double fresnel = b.mirror + (1 - b.mirror) * std::pow(1 - cosi, 5) * 0.6;
        c += trace(w, p + n * 1e-4, reflect(d, n), depth - 1) * b.colour * fresnel;
    }
    return c;
}

} // namespace

Photo spheresScene(Rng& rng) {
    struct Look {
        Vec3 tileA, tileB, zenith, horizon, sun;
    };
    const Look looks[] = {
        {srgb(200, 30, 30), srgb(235, 230, 220), srgb(40, 90, 190), srgb(200, 220, 240),
         srgb(255, 245, 230)},
        {srgb(20, 20, 24), srgb(230, 230, 230), srgb(30, 40, 80), srgb(160, 150, 190),
         srgb(255, 230, 210)},
        {srgb(30, 60, 170), srgb(240, 200, 60), srgb(60, 20, 90), srgb(255, 150, 120),
         srgb(255, 200, 160)},
        {srgb(30, 110, 50), srgb(230, 225, 200), srgb(50, 120, 200), srgb(230, 240, 250),
         srgb(255, 250, 240)},
        {srgb(120, 40, 140), srgb(60, 200, 210), srgb(10, 10, 40), srgb(90, 60, 140),
         srgb(230, 220, 255)},
    };
    const Look& look = looks[rng.below(5)];
    World w;
    w.tileA = look.tileA;
    w.tileB = look.tileB;
    w.tileSize = rng.uniform(0.8, 1.3);
    const double sunAz = rng.uniform(-2.2, 2.2);
    const double sunEl = rng.uniform(0.35, 0.8);
    w.lightDir = normalize(Vec3{std::sin(sunAz), std::tan(sunEl), -std::cos(sunAz)});
    w.lightSpread = 0.05;
    w.sky = Sky{look.zenith, look.horizon, look.sun, w.lightDir, 0.03, 0.6};
    w.fog = look.horizon;

    const Vec3 palette[] = {srgb(230, 40, 40), srgb(40, 120, 230),  srgb(250, 200, 40),
                            srgb(60, 200, 90), srgb(240, 240, 240), srgb(200, 80, 220),
                            srgb(255, 140, 30)};
    const int count = 3 + rng.below(4);
    for (int i = 0; i < 200 && int(w.balls.size()) < count; ++i) {
        const double r = i == 0 ? rng.uniform(1.0, 1.4) : rng.uniform(0.35, 0.9);
        const Vec3 c{rng.uniform(-3.2, 3.2), r, rng.uniform(-1.5, 3.5)};
        bool clear = true;
        for (const Ball& b : w.balls)
            clear = clear && length(b.centre - c) > b.radius + r + 0.1;
        if (!clear) continue;
        const int kind = rng.below(3);
        Ball b{c, r, palette[rng.below(7)], 0.0, 40};
        if (kind == 0 || i == 0)
            b = Ball{c, r, Vec3{0.9, 0.9, 0.92}, 0.85, 200}; // chrome
        else if (kind == 1)
            b.mirror = 0.15, b.shine = 80; // glossy paint
        w.balls.push_back(b);
    }

    const Vec3 eye{rng.uniform(-1.5, 1.5), rng.uniform(1.2, 2.6), -7.5};
    Camera cam = Camera::lookAt(eye, Vec3{0, 0.7, 1}, rng.uniform(250, 320));
    Shader shade = [&](double x, double y) { return trace(w, cam.position, cam.ray(x, y), 3); };
    Canvas canvas = render(shade, 3);
    bloom(canvas, 1.5, 0.25, 4);
    vignette(canvas, 0.2);
    Photo photo{toneMap(canvas, 1.1), rng.below(2) ? chromeStyle() : goldStyle()};
    photo.numeral.corner = rng.below(2) ? Corner::TopLeft : Corner::TopRight;
    return photo;
}

} // namespace photogen
