/*
 * Draws a number into a corner of an RGB image as bevelled metal numerals with a dark outline and
 * a soft shadow. Each digit is a list of line segments, built once and shared; drawNumber places
 * the digits in a Layout, and inkDistance turns any pixel point into a signed distance from the
 * ink's edge. Shadow, outline, face and bevel all come from that one distance, layered in that
 * order over the existing picture. Blending is done in linear light, with conversion from and to
 * 8-bit sRGB at the start and end of each pixel.
 */
#include "numerals.h"

#include <array>
#include <numbers>
#include <string>

namespace photogen {

namespace {

struct Point {
    double x, y;
};
struct Segment {
    Point a, b;
};
using Glyph = std::vector<Segment>;

// The centre lines live in a box 0.56 wide and 1 high, y down; the stroke
// adds its radius all round.
constexpr double BoxWidth = 0.56;
constexpr double Stroke = 0.105;
constexpr double Gap = 0.13;

void line(Glyph& g, Point a, Point b) {
    g.push_back({a, b});
}

// An elliptic arc from angle t0 to t1 in degrees, counter-clockwise positive
// as on paper with y up; returns its end point.
Point arc(Glyph& g, double cx, double cy, double rx, double ry, double t0, double t1) {
    // One chord per 7.5 degrees and never fewer than four: a full circle gets 48, the 200 degree
    // top of the 2 gets 26.
    const int steps = std::max(4, int(std::fabs(t1 - t0) / 7.5));
    auto at = [&](double t) {
        const double r = t * std::numbers::pi / 180;
        // The minus on y turns the y-up angles into y-down box coordinates, so 90 degrees is the
        // top of the arc.
        return Point{cx + rx * std::cos(r), cy - ry * std::sin(r)};
    };
    Point prev = at(t0);
    for (int i = 1; i <= steps; ++i) {
        const Point p = at(t0 + (t1 - t0) * i / steps);
        line(g, prev, p);
        prev = p;
    }
    return prev;
}

Glyph makeDigit(int d) {
    Glyph g;
    const double w = BoxWidth, m = w / 2;
    switch (d) {
    case 0:
        arc(g, m, 0.5, m, 0.5, 0, 360);
        break;
    case 1:
        line(g, {m + 0.04, 0}, {m + 0.04, 1});
        line(g, {m + 0.04, 0}, {m - 0.17, 0.2});
        break;
    case 2: {
        // The angle falls from 165 to -35, so the stroke runs from the left over the top to the
        // lower right, and the diagonal starts exactly where it ends.
        const Point end = arc(g, m, 0.27, m, 0.27, 165, -35);
        line(g, end, {0, 1});
        line(g, {0, 1}, {w, 1});
        break;
    }
    case 3:
        arc(g, m - 0.01, 0.245, m * 0.92, 0.245, 155, -90);
        arc(g, m, 0.74, m, 0.26, 90, -155);
        break;
    case 4:
        line(g, {w * 0.76, 1}, {w * 0.76, 0});
        line(g, {w * 0.76, 0}, {0, 0.68});
        line(g, {0, 0.68}, {w, 0.68});
        break;
    case 5: {
        const double cy = 0.67, ry = 0.33;
        const double t0 = 145;
        // Same formula as in arc at t0, so the stem meets the bowl without a gap: about (0.05,
        // 0.48).
        const Point start{m + m * std::cos(t0 * std::numbers::pi / 180),
                          cy - ry * std::sin(t0 * std::numbers::pi / 180)};
        line(g, {w * 0.95, 0}, {w * 0.1, 0});
        line(g, {w * 0.1, 0}, start);
        arc(g, m, cy, m, ry, t0, -150);
        break;
    }
    case 6:
    case 9: {
        Glyph six;
        arc(six, m, 0.68, m, 0.32, 0, 360);
        // Ends at 180 degrees on (0, 0.68), the leftmost point of the bowl, so the tail flows into
        // it.
        arc(six, m + 0.02, 0.68, m + 0.02, 0.68, 72, 180);
        if (d == 6) return six;
        // A 9 is the 6 turned half a circle about the middle of the box: the bowl's centre moves
        // from y 0.68 to 0.32.
        for (auto& s : six) {
            s.a = {w - s.a.x, 1 - s.a.y};
            s.b = {w - s.b.x, 1 - s.b.y};
        }
        return six;
    }
    case 7:
        line(g, {0, 0}, {w, 0});
        line(g, {w, 0}, {w * 0.32, 1});
        break;
    case 8:
        arc(g, m, 0.245, m * 0.86, 0.245, 0, 360);
        arc(g, m, 0.745, m, 0.255, 0, 360);
        break;
    }
    return g;
}

// Built on the first call and kept until the program ends, so the glyph pointers held in a Layout
// stay valid.
const std::array<Glyph, 10>& digits() {
    static const std::array<Glyph, 10> table = [] {
        std::array<Glyph, 10> t;
        for (int d = 0; d < 10; ++d)
            t[std::size_t(d)] = makeDigit(d);
        return t;
    }();
    return table;
}

// Projects p onto the segment and clamps to its ends, which gives the strokes round caps and
// joints. A segment of zero length falls back to the distance from its point a.
double segmentDistance(Point p, const Segment& s) {
    const double vx = s.b.x - s.a.x, vy = s.b.y - s.a.y;
    const double wx = p.x - s.a.x, wy = p.y - s.a.y;
    const double len2 = vx * vx + vy * vy;
    const double t = len2 > 0 ? clamp01((wx * vx + wy * vy) / len2) : 0;
    const double dx = wx - vx * t, dy = wy - vy * t;
    return std::sqrt(dx * dx + dy * dy);
}

struct Layout {
    std::vector<std::pair<const Glyph*, double>> glyphs; // glyph and its x offset, in glyph units
    double unit = 1;                                     // pixels per glyph unit
    double originX = 0, originY = 0;                     // pixel position of glyph (0, 0)
};

// Distance from the pixel point to the ink's edge, in pixels; negative inside.
double inkDistance(const Layout& layout, double px, double py) {
    const Point p{(px - layout.originX) / layout.unit, (py - layout.originY) / layout.unit};
    double best = 1e9;
    for (const auto& [glyph, offset] : layout.glyphs) {
        const Point q{p.x - offset, p.y};
        // Skips digits more than one unit away sideways. If all are skipped, best stays huge and
        // the point counts as far outside the ink.
        if (q.x < -1 || q.x > BoxWidth + 1) continue;
        for (const auto& s : *glyph)
            best = std::min(best, segmentDistance(q, s));
    }
    // Taking off the stroke radius turns distance from the centre line into distance from the
    // edge; the scale makes it pixels.
    return (best - Stroke) * layout.unit;
}

Vec3 toLinear(const std::uint8_t* c) {
    return srgb(c[0], c[1], c[2]);
}

void fromLinear(const Vec3& v, std::uint8_t* c) {
    auto encode = [](double x) {
        // Highlights can push a channel above 1, so it is clamped before it is narrowed to a byte.
        x = clamp01(x);
        const double s = x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
        return std::uint8_t(std::lround(s * 255));
    };
    c[0] = encode(v.x);
    c[1] = encode(v.y);
    c[2] = encode(v.z);
}

} // namespace

void drawNumber(vlt::RgbImage& image, int number, const NumeralStyle& style) {
    const std::string text = std::to_string(number);
    Layout layout;
    // style.height covers the ink, not just the centre lines: 1 plus a radius above and below is
    // 1.21 units, so a height of 121 gives 100 pixels per unit.
    const double inkHeight = 1 + 2 * Stroke;
    layout.unit = style.height / inkHeight;
    double x = 0;
    for (char ch : text) {
        // Each character is used as a table index, so number must not be negative: a minus sign
        // would index outside the table.
        layout.glyphs.push_back({&digits()[std::size_t(ch - '0')], x});
        x += BoxWidth + 2 * Stroke + Gap;
    }
    // The gap after the last digit is not ink. Each digit advances 0.90 units, so two digits are
    // 1.80 - 0.13 = 1.67 units wide.
    const double inkWidth = (x - Gap) * layout.unit;
    const double outlineWidth = std::max(1.5, style.height * 0.035);
    // The margin is measured to the outline; the shadow may reach into it.
    const double edge = style.margin + outlineWidth;
    const bool right = style.corner == Corner::TopRight || style.corner == Corner::BottomRight;
    const bool bottom = style.corner == Corner::BottomLeft || style.corner == Corner::BottomRight;
    const double left = right ? image.width - edge - inkWidth : edge;
    const double top = bottom ? image.height - edge - style.height : edge;
    // Glyph (0, 0) lies on a centre line, one stroke radius inside the ink's left and top edges.
    layout.originX = left + Stroke * layout.unit;
    layout.originY = top + Stroke * layout.unit;

    const double shadowDx = style.height * 0.045, shadowDy = style.height * 0.06;
    const double shadowSoft = style.height * 0.06;
    const double bevel = Stroke * layout.unit * 0.75;
    const Vec3 light = normalize(Vec3{-0.55, -0.7, 0.45}); // from the upper left, toward the viewer
    const int pad = int(outlineWidth + shadowDx + shadowSoft + 3);
    const int x0 = std::max(0, int(left) - pad),
              x1 = std::min(image.width, int(left + inkWidth) + pad);
    const int y0 = std::max(0, int(top) - pad),
              y1 = std::min(image.height, int(top + style.height) + pad);
    constexpr int Samples = 4;

    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) {
            std::uint8_t* dst = &image.rgb[(std::size_t(py) * image.width + px) * 3];
            // Read once before the pixel is overwritten, so all 16 subsamples are laid over the
            // original picture.
            const Vec3 background = toLinear(dst);
            Vec3 sum;
            for (int sj = 0; sj < Samples; ++sj)
                for (int si = 0; si < Samples; ++si) {
                    const double sx = px + (si + 0.5) / Samples, sy = py + (sj + 0.5) / Samples;
                    Vec3 c = background;
                    // Looking up a point shifted up and left moves the shadow down and right.
                    const double ds =
                        inkDistance(layout, sx - shadowDx, sy - shadowDy) - outlineWidth;
                    // Deep in the shadow 40% of the background's light remains; the edge fades
                    // over shadowSoft on either side.
                    c = c * (1 - 0.6 * (1 - smoothstep(-shadowSoft, shadowSoft, ds)));
                    const double d = inkDistance(layout, sx, sy);
                    // Coverage ramps from 0 to 1 over one pixel centred on the outline's edge. The
                    // face below uses the same ramp on the ink's own edge.
                    if (d - outlineWidth < 0.5)
                        c = mix(c, style.outline, clamp01(0.5 - (d - outlineWidth)));
                    if (d < 0.5) {
                        // The face: metal banding by height in the glyph.
                        const double v = clamp01((sy - top) / style.height);
                        // Two gradients meet at 52% of the height, and the jump from c1 to c2
                        // makes the hard horizon of polished metal.
                        Vec3 face = v < 0.52 ? mix(style.c0, style.c1, v / 0.52)
                                             : mix(style.c2, style.c3, (v - 0.52) / 0.48);
                        // The bevel: the distance field's slope is the rim's normal.
                        const double depth = clamp01(-d / bevel);
                        // depth is 0 at the rim and 1 from three quarters of a stroke radius
                        // inward, where the face is flat and needs none of these extra distance
                        // lookups.
                        if (depth < 1) {
                            const double gx = inkDistance(layout, sx + 0.35, sy) -
                                              inkDistance(layout, sx - 0.35, sy);
                            const double gy = inkDistance(layout, sx, sy + 0.35) -
                                              inkDistance(layout, sx, sy - 0.35);
                            // The small term avoids a division by zero where the slope vanishes,
                            // as it can on a centre line.
                            const double gl = std::sqrt(gx * gx + gy * gy) + 1e-9;
                            const double tilt = 1 - depth;
                            const Vec3 n =
                                normalize(Vec3{gx / gl * tilt, gy / gl * tilt, 1.0 - 0.6 * tilt});
                            const double lambert = std::max(0.0, dot(n, light));
                            const double flat = std::max(0.0, dot(Vec3{0, 0, 1}, light));
                            // Dividing by flat makes an untilted face come out at exactly 1, so
                            // the bevel joins the flat part without a step. Rims turned away from
                            // the light drop to 0.35; those facing it go above 1.
                            face = face * (0.35 + 0.65 * lambert / flat);
                            const Vec3 half = normalize(light + Vec3{0, 0, 1});
                            face += Vec3{1, 1, 1} *
                                    (0.5 * std::pow(std::max(0.0, dot(n, half)), 24) * tilt);
                        }
                        c = mix(c, face, clamp01(0.5 - d));
                    }
                    sum += c;
                }
            fromLinear(sum / double(Samples * Samples), dst);
        }
}

// Sets colours only; height, margin and corner stay as NumeralStyle initialises them. c0 to c1 run
// down the upper part of the face, c2 to c3 down the lower.
NumeralStyle chromeStyle() {
    NumeralStyle s;
    s.c0 = srgb(40, 90, 200);
    s.c1 = srgb(235, 245, 255);
    s.c2 = srgb(70, 45, 30);
    s.c3 = srgb(250, 210, 150);
    s.outline = srgb(8, 8, 24);
    return s;
}

NumeralStyle goldStyle() {
    NumeralStyle s;
    s.c0 = srgb(255, 246, 190);
    s.c1 = srgb(235, 180, 60);
    s.c2 = srgb(150, 85, 20);
    s.c3 = srgb(255, 215, 110);
    s.outline = srgb(30, 14, 4);
    return s;
}

NumeralStyle silverStyle() {
    NumeralStyle s;
    s.c0 = srgb(255, 255, 255);
    s.c1 = srgb(190, 200, 215);
    s.c2 = srgb(95, 105, 125);
    s.c3 = srgb(225, 232, 240);
    s.outline = srgb(10, 12, 20);
    return s;
}

} // namespace photogen
