/*
 * Ray-traces a dark hall in which rows of tables with monitors and seated people face a stage and
 * a big screen. hallScene fills a Hall from the random stream; from then on it is only read, which
 * the render threads rely on. For each sample, intersect finds the nearest surface, shadePoint
 * colours it, and haze adds the light scattered along the ray as far as that hit. No second ray is
 * traced from a surface, so nothing casts a shadow.
 */
#include "scenes.h"

namespace photogen {

namespace {

// The hall: x across, y up, z away from the camera toward the stage.
constexpr double HallHalfWidth = 11, HallHeight = 6.5, StageZ = 30;

// Picks the branch in shadePoint. No box is built as Screen or BigScreen: intersect assigns them
// when a hit falls inside the picture area of a casing or of the end wall.
enum class Stuff {
    Floor,
    Wall,
    Ceiling,
    Stage,
    BigScreen,
    TableTop,
    TableSide,
    Casing,
    Screen,
    Body,
    Head
};

// Axis-aligned, lo being the smaller corner. For a Casing, id is the index of its monitor in
// Hall::monitors.
struct Box {
    Vec3 lo, hi;
    Stuff stuff;
    int id = 0;
};

struct Blob {
    Vec3 centre;
    double radius;
    Stuff stuff;
    Vec3 colour;
};

// The screen faces -z, toward the camera. glow also sets the phase of the copper bars and the
// plasma, so two monitors with the same pattern can differ.
struct Monitor {
    Vec3 screenCentre; // on the front face
    Vec3 glow;         // what the screen gives off
    int pattern;
};

// axis must be a unit vector. cosCone is the cosine of the angle from the axis to the cone's edge,
// so a larger value means a narrower cone.
struct SpotLight {
    Vec3 position, axis, colour;
    double cosCone;
    bool beam = true; // shows as a shaft in the haze
};

// bounds is tested before the contents, so a ray that misses it skips the whole row. It must
// enclose every box and blob, or the parts sticking out can vanish from the picture.
struct Row {
    Box bounds;
    std::vector<Box> boxes;
    std::vector<Blob> blobs;
};

struct Hall {
    std::vector<Row> rows;
    std::vector<Monitor> monitors;
    std::vector<SpotLight> spots;
    Vec3 screenGlow;
    int screenPattern;
    int seed;
    double plasmaShift;
};

// The huge distance stands for nothing hit yet; a candidate replaces the hit only when it is
// nearer.
struct Hit {
    double t = 1e30;
    Vec3 normal;
    Stuff stuff = Stuff::Floor;
    int id = 0;
    Vec3 colour;
};

// inv holds 1 / direction for each axis. The ray is inside the box between its latest entry t0 and
// its earliest exit t1 over the three axes, and misses once t0 passes t1. A ray that starts inside
// finds no entry and counts as a miss, so the eye has to stay outside all boxes and row bounds.
bool hitBox(const Box& b, const Vec3& o, const Vec3& inv, double& tNear, Vec3& normal) {
    double t0 = 0, t1 = 1e30;
    int axis = -1;
    double sign = 0;
    const double lo[3] = {b.lo.x, b.lo.y, b.lo.z}, hi[3] = {b.hi.x, b.hi.y, b.hi.z};
    const double oo[3] = {o.x, o.y, o.z}, ii[3] = {inv.x, inv.y, inv.z};
    for (int a = 0; a < 3; ++a) {
        double ta = (lo[a] - oo[a]) * ii[a], tb = (hi[a] - oo[a]) * ii[a];
        double s = -1;
        // A ray running down an axis enters by the hi side: the two distances swap and the normal
        // points up that axis.
        if (ta > tb) std::swap(ta, tb), s = 1;
        if (ta > t0) t0 = ta, axis = a, sign = s;
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    if (axis < 0) return false;
    tNear = t0;
    normal = Vec3{axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
    return true;
}

// d must have length 1, as the quadratic leaves out its leading factor. Only the nearer root is
// tried, so a start inside the sphere misses.
bool hitBlob(const Blob& b, const Vec3& o, const Vec3& d, double& t) {
    const Vec3 oc = o - b.centre;
    const double half = dot(oc, d);
    const double disc = half * half - (dot(oc, oc) - b.radius * b.radius);
    if (disc < 0) return false;
    t = -half - std::sqrt(disc);
    return t > 1e-4;
}

Hit intersect(const Hall& h, const Vec3& o, const Vec3& d) {
    Hit hit;
    // The room's own surfaces.
    auto plane = [&](double t, Vec3 n, Stuff s) {
        if (t > 1e-4 && t < hit.t) hit = Hit{t, n, s, 0, {}};
    };
    if (d.y < 0) plane(-o.y / d.y, {0, 1, 0}, Stuff::Floor);
    if (d.y > 0) plane((HallHeight - o.y) / d.y, {0, -1, 0}, Stuff::Ceiling);
    if (d.x > 0) plane((HallHalfWidth - o.x) / d.x, {-1, 0, 0}, Stuff::Wall);
    if (d.x < 0) plane((-HallHalfWidth - o.x) / d.x, {1, 0, 0}, Stuff::Wall);
    if (d.z > 0) {
        const double t = (StageZ - o.z) / d.z;
        const Vec3 p = o + d * t;
        // 12.8 wide and 4 high. shadePoint uses the same edges to map the hit to 0..1, so the two
        // places must agree.
        const bool screen = std::fabs(p.x) < 6.4 && p.y > 1.8 && p.y < 5.8;
        plane(t, {0, 0, -1}, screen ? Stuff::BigScreen : Stuff::Wall);
    }
    const Vec3 inv{1 / d.x, 1 / d.y, 1 / d.z};
    for (const Row& row : h.rows) {
        double t;
        Vec3 n;
        // t and n are scratch that the tests below overwrite. Bounds entered beyond the nearest
        // hit can't hold a nearer one, so rows may come in any order.
        if (!hitBox(row.bounds, o, inv, t, n) || t > hit.t) continue;
        for (const Box& b : row.boxes)
            if (hitBox(b, o, inv, t, n) && t < hit.t && t > 1e-4) {
                Stuff s = b.stuff;
                // Only the side toward the camera has a normal of z = -1. The tube takes 0.38 by
                // 0.30 of a front 0.48 by 0.42, and the rim stays casing.
                if (s == Stuff::Casing && n.z < -0.5) {
                    // The front face holds the picture tube, inset in the casing.
                    const Vec3 p = o + d * t;
                    const Vec3 c = h.monitors[std::size_t(b.id)].screenCentre;
                    if (std::fabs(p.x - c.x) < 0.19 && std::fabs(p.y - c.y) < 0.15)
                        s = Stuff::Screen;
                }
                hit = Hit{t, n, s, b.id, {}};
            }
        for (const Blob& b : row.blobs)
            if (hitBlob(b, o, d, t) && t < hit.t)
                hit = Hit{t, normalize(o + d * t - b.centre), b.stuff, 0, b.colour};
    }
    return hit;
}

Vec3 screenPicture(const Monitor& m, double u, double v, int seed) {
    // u, v: -1..1 across the tube. Desktops, text screens and demo effects.
    Vec3 c;
    switch (m.pattern) {
    case 0: { // a text editor: lines of text on blue
        const double line = std::floor((v + 1) * 9);
        const double len = hash2(int(line), m.pattern, seed);
        const bool ink = std::fmod((v + 1) * 9, 1.0) > 0.35 && (u + 1) / 2 < len * 0.9 + 0.05;
        c = ink ? Vec3{0.9, 0.9, 0.8} : Vec3{0.05, 0.08, 0.5};
        break;
    }
    case 1: { // a copper-bar demo effect
        const double bar = std::sin(v * 7 + m.glow.x * 40);
        c = mix(Vec3{0.6, 0.1, 0.5}, Vec3{1.0, 0.8, 0.3}, 0.5 + 0.5 * bar);
        break;
    }
    case 2: // a tracker: green columns on black
        c = (std::fmod((u + 1) * 4, 1.0) < 0.8 && std::fmod((v + 1) * 12, 1.0) > 0.4)
                ? Vec3{0.2, 0.9, 0.3}
                : Vec3{0.01, 0.03, 0.01};
        break;
    default: // a plasma
        c = Vec3{0.5 + 0.5 * std::sin(u * 3 + v * 2 + m.glow.y * 20),
                 0.5 + 0.5 * std::sin(v * 4 - u + 2), 0.5 + 0.5 * std::sin(u * 5 + 4)};
    }
    return c * 1.6;
}

Vec3 bigScreenPicture(const Hall& h, double u, double v) {
    // u, v: 0..1 over the projection. The compo: a demo on the big screen.
    if (h.screenPattern == 0) {
        // The four waves add up to between -4 and 4. The sines below read that sum about a third
        // of a turn apart, so the colour runs through the hues.
        const double p =
            std::sin(u * 9 + h.plasmaShift) + std::sin(v * 7 - h.plasmaShift * 0.5) +
            std::sin((u + v) * 6) +
            std::sin(std::sqrt((u - 0.5) * (u - 0.5) * 90 + (v - 0.5) * (v - 0.5) * 60));
        return Vec3{0.5 + 0.5 * std::sin(p * 1.4), 0.5 + 0.5 * std::sin(p * 1.4 + 2.1),
                    0.5 + 0.5 * std::sin(p * 1.4 + 4.2)} *
               2.6;
    }
    if (h.screenPattern == 1) {
        // A tunnel of rings.
        const double dx = (u - 0.5) * 1.6, dy = v - 0.5;
        // The small addition keeps 3 / r finite at the centre, where the rings crowd together. The
        // last factor darkens that centre and reaches full light at r = 0.5.
        const double r = std::sqrt(dx * dx + dy * dy) + 1e-3;
        const double a = std::atan2(dy, dx);
        const double ring = std::sin(3 / r + h.plasmaShift) * std::sin(a * 8);
        return mix(Vec3{0.05, 0.0, 0.2}, Vec3{0.2, 0.9, 1.0}, clamp01(0.5 + ring)) *
               (2.6 * clamp01(r * 2));
    }
    // The party's own slide: a gradient with a bright bar of text.
    Vec3 c = mix(Vec3{0.7, 0.1, 0.4}, Vec3{0.1, 0.1, 0.6}, v) * 1.6;
    // The fraction leaves a quarter of every block open, which breaks the bar up like words.
    if (v > 0.42 && v < 0.58 && u > 0.12 && u < 0.88 && std::fmod(u * 22, 1.0) < 0.75)
        c = Vec3{3, 2.8, 2.2};
    return c;
}

// The two kinds of screen return early, since they give off their own light. Other surfaces choose
// an albedo here, and it is multiplied by the light summed further down.
Vec3 shadePoint(const Hall& h, const Hit& hit, const Vec3& p, const Vec3& d) {
    Vec3 albedo{0.05, 0.05, 0.06};
    switch (hit.stuff) {
    case Stuff::Floor:
        albedo = Vec3{0.05, 0.05, 0.07};
        break;
    case Stuff::Wall:
        albedo = Vec3{0.04, 0.04, 0.06};
        break;
    case Stuff::Ceiling:
        albedo = Vec3{0.02, 0.02, 0.03};
        break;
    case Stuff::Stage:
        albedo = Vec3{0.05, 0.04, 0.05};
        break;
    case Stuff::TableTop:
        albedo = Vec3{0.75, 0.75, 0.72};
        break; // paper on the tables
    case Stuff::TableSide:
        albedo = Vec3{0.22, 0.22, 0.24};
        break;
    case Stuff::Casing:
        albedo = Vec3{0.45, 0.42, 0.36};
        break; // beige, as monitors were
    case Stuff::Body:
        albedo = hit.colour;
        break;
    case Stuff::Head:
        albedo = Vec3{0.06, 0.04, 0.03};
        break;
    case Stuff::Screen: {
        const Monitor& m = h.monitors[std::size_t(hit.id)];
        // Undoes the tube's placement: its right edge gives u = 1, and v grows downward, as
        // screenPicture counts its lines. The divisors are the half sizes that intersect tests.
        const double u = (p.x - m.screenCentre.x) / 0.19, v = (m.screenCentre.y - p.y) / 0.15;
        // A tube bulges and darkens toward its corners.
        const double corner = 1 - 0.35 * (u * u * v * v);
        return screenPicture(m, u, v, h.seed) * corner + Vec3{0.02, 0.02, 0.02};
    }
    case Stuff::BigScreen:
        return bigScreenPicture(h, (p.x + 6.4) / 12.8, (5.8 - p.y) / 4.0);
    }
    const Vec3 n = hit.normal;
    Vec3 light{0.03, 0.03, 0.05}; // what the hall's dark gives back
    for (const Monitor& m : h.monitors) {
        const Vec3 v = m.screenCentre - p;
        const double d2 = dot(v, v);
        if (d2 > 16 || v.z < 0.02) continue; // each screen lights only what is in front of it
        const Vec3 l = v / std::sqrt(d2);
        const double facing = std::max(0.0, -l.z); // the tube faces the camera
        light += m.glow * (std::max(0.0, dot(n, l)) * facing * 0.06 / (d2 + 0.05));
    }
    {
        // The big screen counts as one lamp at its middle height, (1.8 + 5.8) / 2. Placing it 0.2
        // before the end wall keeps d2 above 0 for points on that wall.
        const Vec3 v = Vec3{0, 3.8, StageZ - 0.2} - p;
        const double d2 = dot(v, v);
        light += h.screenGlow * (std::max(0.0, dot(n, v / std::sqrt(d2))) * 6 / d2);
    }
    for (const SpotLight& s : h.spots) {
        const Vec3 v = s.position - p;
        const double d2 = dot(v, v);
        const Vec3 l = v / std::sqrt(d2);
        // -l runs from the lamp to the point, so its product with the axis can be compared with
        // cosCone. Light sets in at the cone's edge and grows inward.
        const double cone = smoothstep(s.cosCone, s.cosCone + 0.03, dot(-l, s.axis));
        light += s.colour * (std::max(0.0, dot(n, l)) * cone * 8 / d2);
    }
    Vec3 c = albedo * light;
    if (hit.stuff == Stuff::Floor || hit.stuff == Stuff::TableTop) {
        // A faint sheen of the big screen on the floor and the paper.
        const Vec3 r = reflect(d, n);
        // The test on r.z is needed because 16 is even: a reflection pointing away from the stage
        // would shine too. The high power keeps the sheen to directions nearly straight at the
        // stage, as 0.9 leaves only about 0.19.
        if (r.z > 0) c += h.screenGlow * (0.015 * std::pow(r.z, 16));
    }
    return c;
}

// Light the haze scatters toward the eye along the ray: the beams of the
// spots and a glow in front of the big screen.
Vec3 haze(const Hall& h, const Vec3& o, const Vec3& d, double tEnd) {
    Vec3 sum;
    constexpr int Steps = 20;
    // Haze behind the surface is hidden, so the walk ends there, or at 45 if the surface is
    // farther.
    const double end = std::min(tEnd, 45.0);
    const double step = end / Steps;
    // A different start along each ray turns the steps' banding into grain
    // that the sub-samples average away.
    const double jitter = hash2(int(d.x * 9000), int(d.y * 9000), 77);
    for (int i = 0; i < Steps; ++i) {
        const Vec3 p = o + d * ((i + jitter) * step);
        for (const SpotLight& s : h.spots) {
            if (!s.beam) continue;
            const Vec3 v = p - s.position;
            const double d2 = dot(v, v);
            const double cone =
                smoothstep(s.cosCone, s.cosCone + 0.02, dot(v / std::sqrt(d2), s.axis));
            // The 1 added to d2 limits the brightness close to a lamp.
            sum += s.colour * (cone * 0.5 / (d2 + 1));
        }
        const Vec3 v = p - Vec3{0, 3.8, StageZ};
        sum += h.screenGlow * (0.6 / (dot(v, v) + 4));
    }
    // Weighting by the step length makes the sum stand for the distance travelled, so a larger
    // Steps refines the haze without brightening it.
    return sum * (step * 0.22);
}

} // namespace

Photo hallScene(Rng& rng) {
    Hall h;
    h.seed = int(rng.next() & 0xFFFF);
    h.screenPattern = rng.below(3);
    h.plasmaShift = rng.uniform(0, 6);
    h.screenGlow = h.screenPattern == 1   ? Vec3{0.3, 0.6, 0.9}
                   : h.screenPattern == 0 ? Vec3{0.7, 0.5, 0.6}
                                          : Vec3{0.6, 0.2, 0.6};

    const Vec3 clothes[] = {srgb(30, 30, 36), srgb(60, 20, 20), srgb(20, 30, 60),
                            srgb(40, 40, 40), srgb(70, 60, 40), srgb(15, 15, 15)};
    const double rowGap = rng.uniform(2.6, 3.2);
    int monitorId = 0;
    // A gap of 3 puts rows at 1.5, 4.5 and so on to 22.5, eight in all. Stopping before 25 leaves
    // room in front of the stage, which begins at 26.5.
    for (double z = 1.5; z < StageZ - 5; z += rowGap) {
        Row row;
        // Two tables to a row, with an aisle from x = -1 to 1 and 0.8 left free at each wall.
        for (int side = -1; side <= 1; side += 2) {
            const double x0 = side < 0 ? -HallHalfWidth + 0.8 : 1.0,
                         x1 = side < 0 ? -1.0 : HallHalfWidth - 0.8;
            row.boxes.push_back({{x0, 0.70, z}, {x1, 0.76, z + 0.8}, Stuff::TableTop});
            row.boxes.push_back({{x0, 0.0, z + 0.05}, {x1, 0.70, z + 0.75}, Stuff::TableSide});
            for (double x = x0 + 0.45; x < x1 - 0.3; x += rng.uniform(0.85, 1.1)) {
                if (rng.uniform() < 0.12) continue; // an empty place
                const double mx = x + rng.uniform(-0.05, 0.05);
                const double mz = z + 0.38 + rng.uniform(-0.04, 0.04);
                Monitor m{{mx, 0.97, mz}, {}, rng.below(4)};
                const Vec3 tint = m.pattern == 0   ? Vec3{0.3, 0.35, 1.0}
                                  : m.pattern == 1 ? Vec3{1.0, 0.5, 0.5}
                                  : m.pattern == 2 ? Vec3{0.3, 1.0, 0.4}
                                                   : Vec3{0.8, 0.6, 1.0};
                m.glow = tint * rng.uniform(0.8, 1.2);
                h.monitors.push_back(m);
                // monitorId counts along with h.monitors: each monitor pushed gets one casing. An
                // empty place skips both, so the index still fits.
                row.boxes.push_back({{mx - 0.24, 0.76, mz},
                                     {mx + 0.24, 1.18, mz + 0.42},
                                     Stuff::Casing,
                                     monitorId++});
                if (rng.uniform() < 0.7) {
                    // Someone at the machine, seen from behind.
                    const double px = mx + rng.uniform(-0.08, 0.08), pz = z - 0.45;
                    const Vec3 cloth = clothes[rng.below(6)];
                    // Two overlapping spheres make the back, and a smaller one above them the
                    // head.
                    row.blobs.push_back({{px, 0.92, pz}, 0.24, Stuff::Body, cloth});
                    row.blobs.push_back({{px, 0.72, pz - 0.05}, 0.26, Stuff::Body, cloth});
                    row.blobs.push_back(
                        {{px + rng.uniform(-0.04, 0.04), 1.3 + rng.uniform(-0.04, 0.06), pz + 0.04},
                         0.12,
                         Stuff::Head,
                         {}});
                }
            }
        }
        // Fits the largest random offsets: a back reaches z - 0.76, a casing z + 0.84 and a head a
        // height of 1.48. Wider ranges above need wider bounds here.
        row.bounds = {{-HallHalfWidth, 0, z - 0.8}, {HallHalfWidth, 1.5, z + 0.85}, Stuff::Floor};
        h.rows.push_back(std::move(row));
    }
    {
        Row stage;
        stage.boxes.push_back(
            {{-HallHalfWidth, 0, StageZ - 3.5}, {HallHalfWidth, 0.9, StageZ}, Stuff::Stage});
        stage.bounds = {
            {-HallHalfWidth, 0, StageZ - 3.6}, {HallHalfWidth, 1, StageZ}, Stuff::Floor};
        h.rows.push_back(std::move(stage));
    }
    const Vec3 spotColours[] = {srgb(255, 60, 200), srgb(60, 200, 255), srgb(255, 180, 60),
                                srgb(120, 80, 255), srgb(80, 255, 140)};
    const int spots = 3 + rng.below(3);
    for (int i = 0; i < spots; ++i) {
        // Spread evenly, then shifted by up to 1: four lamps stand near -6, -2, 2 and 6.
        const double x = -8 + 16.0 * (i + 0.5) / spots + rng.uniform(-1, 1);
        const Vec3 pos{x, HallHeight - 0.2, rng.uniform(6, StageZ - 4)};
        const Vec3 target{x * rng.uniform(0.2, 0.9), 0, pos.z + rng.uniform(-4, 6)};
        // One draw per statement: the order of the draws fixes the picture.
        const double strength = rng.uniform(0.7, 1.3);
        const Vec3 colour = spotColours[rng.below(5)] * strength;
        h.spots.push_back(
            {pos, normalize(target - pos), colour, std::cos(rng.uniform(0.12, 0.22))});
    }

    // Washers along the side walls paint them in the party's colours.
    for (int side = -1; side <= 1; side += 2)
        for (double z = 4; z < StageZ; z += rng.uniform(7, 10)) {
            // Low beside the wall and tilted into it. beam is false, so they colour the wall but
            // haze draws no shaft for them.
            const Vec3 pos{side * (HallHalfWidth - 0.6), 0.3, z};
            h.spots.push_back({pos, normalize(Vec3{side * 0.35, 1, 0.05}),
                               spotColours[rng.below(5)] * 0.35, std::cos(0.32), false});
        }

    // The first row's bounds start at z = 0.7 and end at height 1.5, so the eye is in front of
    // them and above them, as hitBox requires.
    const Vec3 eye{rng.uniform(-4, 4), rng.uniform(2.3, 3.2), -2.5};
    // At these focal lengths every ray still heads toward +z, so it meets the end wall if nothing
    // nearer and hit.t is finite.
    Camera cam = Camera::lookAt(eye, Vec3{eye.x * 0.3, 0.9, StageZ}, rng.uniform(200, 250));
    Shader shade = [&](double x, double y) {
        const Vec3 d = cam.ray(x, y);
        const Hit hit = intersect(h, cam.position, d);
        const Vec3 p = cam.position + d * hit.t;
        // Haze is added, not mixed in, so a surface loses none of its own light to it.
        return shadePoint(h, hit, p, d) + haze(h, cam.position, d, hit.t);
    };
    Canvas canvas = render(shade, 2);
    bloom(canvas, 0.5, 0.7, 3);
    vignette(canvas, 0.25);
    Photo photo{toneMap(canvas, 1.6), rng.below(2) ? goldStyle() : silverStyle()};
    photo.numeral.corner = rng.below(2) ? Corner::BottomLeft : Corner::BottomRight;
    return photo;
}

} // namespace photogen
