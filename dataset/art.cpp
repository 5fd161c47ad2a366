// The drawer's pictures: the menu background and the text banner, lettered
// by Pango in DejaVu Sans and shaded in the palettes' ramps with an ordered
// dither. The layout follows the sample's: a dark panel behind the labels
// with the event in large outlined letters, a dithered gradient round it,
// chrome initials, the heading, a film strip of three of the report's
// photos and the key help at the right, the credit under the panel.
#include "dataset/art.h"
#include "dataset/art_canvas.h"
#include "lib/png_io.h"

#include <algorithm>
#include <cmath>

namespace dataset::art {

namespace {

constexpr int Width = 640;
constexpr int MenuHeight = 479;
constexpr int ShownRows = 477; // rows 477 and 478 are never shown
constexpr int BannerHeight = 145;

// The menu's blue-grey and grey shades by lightness: 14 < 15 < 8 < 9, then
// the greys 10 < 11 < 12 < 13.
const std::vector<uint8_t> MenuRamp{14, 15, 8, 9, 10, 11, 12, 13};
// The banner's blue, and its gold from dark to light.
const std::vector<uint8_t> BannerBlue{0, 1, 2, 3};
const std::vector<uint8_t> Gold{13, 12, 11, 10, 9};

// The panel behind the labels (inclusive) and its frame.
constexpr int PanelLeft = 8, PanelTop = 39, PanelRight = 351, PanelBottom = 383;
constexpr int FrameWidth = 5;
constexpr int PanelCentre = (PanelLeft + PanelRight) / 2;
constexpr int RightCentre = 500; // of the artwork at the right

// Piecewise-linear profile through (t, level) points, t rising.
double profile(double t, std::initializer_list<std::pair<double, double>> points) {
    auto previous = *points.begin();
    if (t <= previous.first) return previous.second;
    for (const auto& point : points) {
        if (t <= point.first)
            return previous.second + (point.second - previous.second) * (t - previous.first) /
                                         std::max(point.first - previous.first, 1e-9);
        previous = point;
    }
    return previous.second;
}

// --- The menu background --------------------------------------------------

// A soft ramp from 9 at the top down to 14, brighter to the right, with a
// glow behind the initials; then thin lines one shade up every fourth row,
// fading out downwards, the copper bars of the period kept faint.
void backdrop(Canvas& img) {
    for (int y = 0; y < img.height; ++y) {
        const double fade = 1.0 - double(y) / ShownRows;
        const bool line = y >= 6 && (y - 6) % 4 == 0 && y < ShownRows && fade >= 0.15;
        for (int x = 0; x < img.width; ++x) {
            const double glow =
                std::exp(-(std::pow((x - 500) / 150.0, 2) + std::pow((y - 120) / 110.0, 2)));
            double v =
                2.55 - 2.4 * std::pow(double(y) / ShownRows, 1.1) + 0.45 * x / Width + 1.25 * glow;
            if (line) v += 0.35 * fade;
            img.at(x, y) = dither(v, x, y, MenuRamp);
        }
    }
}

// The panel and its bevelled frame, ring by ring from the outside in, with a
// drop shadow and small studs in the corners.
void panel(Canvas& img) {
    const int x0 = PanelLeft - FrameWidth, y0 = PanelTop - FrameWidth;
    const int x1 = PanelRight + FrameWidth, y1 = PanelBottom + FrameWidth;
    img.fill(x0 + 4, y1 + 1, x1 + 4, y1 + 4, 14);
    img.fill(x1 + 1, y0 + 4, x1 + 4, y1 + 4, 14);
    const std::pair<uint8_t, uint8_t> rings[] = {{13, 15}, {12, 10}, {11, 10}, {15, 12}, {14, 11}};
    for (int i = 0; i < 5; ++i) {
        const auto [lit, dark] = rings[i];
        const int a = x0 + i, b = y0 + i, c = x1 - i, d = y1 - i;
        img.fill(a, b, c, b, lit);
        img.fill(a, b, a, d, lit);
        img.fill(a, d, c, d, dark);
        img.fill(c, b, c, d, dark);
        img.at(a, d) = img.at(c, b) = i < 3 ? 12 : 14;
    }
    img.fill(PanelLeft, PanelTop, PanelRight, PanelBottom, 0);
    for (const auto& [sx, sy] :
         {std::pair{x0 + 2, y0 + 2}, {x1 - 2, y0 + 2}, {x0 + 2, y1 - 2}, {x1 - 2, y1 - 2}})
        img.at(sx, sy) = 13;
}

// One line of the watermark: a two-pixel rim of 3 lit with 1 from the upper
// left, a pixel of panel, then a thin inline of 2, so that the letters read
// as faint embossing under the labels.
void watermarkLine(Canvas& img, const Mask& body) {
    auto inPanel = [](const Mask& m) {
        return m.clipped(PanelLeft + 2, PanelTop + 2, PanelRight - 2, PanelBottom - 2);
    };
    const Mask outer = inPanel(body - body.eroded(2));
    const Mask inline_ = inPanel(body.eroded(3) - body.eroded(4));
    const Mask lit = outer - body.shifted(2, 2);
    img.paint(outer, 3);
    img.paint(lit, 1);
    img.paint(inline_, 2);
}

// The event and its year in the panel: each line as large as the panel
// takes it, narrowed rather than shrunk while it can be, one line or two.
void watermark(Canvas& img, Typesetter& type, const Words& words) {
    std::vector<std::string> lines;
    if (!words.year.empty()) {
        lines = {words.event, words.year};
    } else if (const size_t space = words.event.find(' '); space != std::string::npos) {
        // Two words or more: broken at the space nearest the middle.
        size_t best = space;
        for (size_t at = space; at != std::string::npos; at = words.event.find(' ', at + 1))
            if (std::abs(int(at) - int(words.event.size() / 2)) <
                std::abs(int(best) - int(words.event.size() / 2)))
                best = at;
        lines = {words.event.substr(0, best), words.event.substr(best + 1)};
    } else {
        lines = {words.event};
    }
    constexpr int BoxWidth = 318;
    const int boxHeight = lines.size() == 1 ? 200 : 140;
    const int centres[2][2] = {{(PanelTop + PanelBottom) / 2, 0}, {128, 294}};
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].empty()) continue;
        const Ink natural = type.set(lines[k], {.size = 200, .bold = true});
        if (natural.width == 0) continue;
        // The height the box allows, narrowed to at most half, then smaller.
        double sy = double(boxHeight) / natural.height;
        double sx = double(BoxWidth) / natural.width;
        if (sx > sy * 1.15) sx = sy * 1.15;
        if (sx < sy * 0.5) sy = sx / 0.5;
        const Ink ink = type.set(lines[k], {.size = 200, .bold = true, .scaleX = sx, .scaleY = sy});
        const int cy = centres[lines.size() - 1][k];
        watermarkLine(img, ink.mask(PanelCentre - ink.width / 2, cy - ink.height / 2));
    }
}

// The chrome initials: a vertical metal ramp with a dark horizon, bevelled,
// outlined in 14 and casting a shadow, with a glint on the first letter's
// left edge. Gives where they end.
int initials(Canvas& img, Typesetter& type, const std::string& letters) {
    constexpr int Top = 34, MostWide = 250;
    Ink ink = type.set(letters, {.size = 132, .bold = true, .spacing = 6});
    if (ink.width > MostWide) {
        const double shrink = double(MostWide) / ink.width;
        ink = type.set(letters, {.size = 132 * shrink, .bold = true, .spacing = 6 * shrink});
    }
    const Mask body = ink.mask(RightCentre - ink.width / 2, Top);
    const Mask grown = body.dilated(1);
    img.paint(grown.shifted(6, 6) - grown, 14);
    img.paint(grown - body, 14);
    for (int y = Top; y < Top + ink.height; ++y) {
        const double t = double(y - Top) / ink.height;
        const double level = profile(t, {{0.0, 7.0},
                                         {0.10, 7.0},
                                         {0.17, 6.0},
                                         {0.30, 6.0},
                                         {0.36, 5.0},
                                         {0.47, 4.6},
                                         {0.49, 1.2},
                                         {0.53, 2.6},
                                         {0.60, 3.2},
                                         {0.75, 4.0},
                                         {0.82, 5.0},
                                         {1.0, 5.9}});
        for (int x = std::max(body.left(), 0); x < std::min(body.left() + body.width(), img.width);
             ++x)
            if (body.at(x, y)) img.at(x, y) = dither(level, x, y, MenuRamp);
    }
    const Mask upLeft = body.shifted(1, 1), downRight = body.shifted(-1, -1);
    img.paint((body & downRight) - body.shifted(-2, -2), 10);
    img.paint(body - downRight, 15);
    img.paint((body & upLeft) - body.shifted(2, 2), 12);
    img.paint(body - upLeft, 13);

    // The glint where the horizon meets the first letter's left edge.
    const int horizon = Top + ink.height / 2;
    int edge = -1;
    for (int x = 0; x < img.width && edge < 0; ++x)
        if (body.at(x, horizon)) edge = x;
    if (edge >= 0) {
        const uint8_t rays[] = {13, 13, 13, 12, 12, 11, 11, 10, 9};
        for (int d = 0; d < 9; ++d) {
            img.put(edge - d, horizon, rays[d]);
            img.put(edge + d, horizon, rays[d]);
            if (d < 6) {
                img.put(edge, horizon - d, rays[d]);
                img.put(edge, horizon + d, rays[d]);
            }
        }
        for (const auto& [dx, dy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
            img.put(edge + dx, horizon + dy, 12);
    }
    return Top + ink.height;
}

// Small lettering with a shadow a pixel down and right.
void smallText(Canvas& img, Typesetter& type, const std::string& text, int x, int y, uint8_t ink,
               int shadow, bool bold = false, int size = 13) {
    const Ink set = type.set(text, {.size = double(size), .bold = bold, .crisp = true});
    const Mask m = set.maskAt(x, y);
    if (shadow >= 0) img.paint(m.shifted(1, 1) - m, static_cast<uint8_t>(shadow));
    img.paint(m, ink);
}

int smallWidth(Typesetter& type, const std::string& text, bool bold = false, int size = 13) {
    return type.set(text, {.size = double(size), .bold = bold, .crisp = true}).advance;
}

// The heading in bevelled grey letters, one line, or two where it is long;
// gives where it ends and how many lines it took.
std::pair<int, int> heading(Canvas& img, Typesetter& type, const std::string& text, int top) {
    constexpr int MostWide = 250;
    for (double size = 27; size >= 15; size -= 1) {
        const Ink ink = type.set(text, {.size = size, .bold = true, .spacing = 1});
        if (ink.width > MostWide && size > 15) continue;
        Ink fitted = ink;
        if (ink.width > MostWide)
            fitted = type.set(text, {.size = 16, .bold = true, .wrap = MostWide, .lines = 2});
        const Mask body = fitted.mask(RightCentre - fitted.width / 2, top);
        img.paint(body.shifted(2, 2) - body, 14);
        img.paint(body, 12);
        img.paint(body - body.shifted(1, 1), 13);
        img.paint(body - body.shifted(-1, -1), 10);
        return {top + fitted.height, fitted.lines};
    }
    return {top, 0};
}

// The report's emblem: a strip of film with three of its photos in the
// menu's greys, tilted a little and casting a shadow.
void filmStrip(Canvas& img, const std::array<std::optional<Photo>, 3>& photos, int cx, int cy) {
    constexpr int W = 252, H = 70, FrameW = 70, FrameH = 42;
    std::vector<double> level(W * H, 0.35); // film base, near 14
    auto at = [&](int x, int y) -> double& { return level[static_cast<size_t>(y) * W + x]; };
    for (int x = 5; x < W - 4; x += 10)
        for (const int y : {4, H - 8}) {
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 5; ++dx)
                    at(x + dx, y + dy) = (dy == 0 || dx == 0) ? 2.6 : 3.6;
        }
    for (int n = 0; n < 3; ++n) {
        const int x0 = 9 + 82 * n, y0 = 14;
        const std::vector<double> frame =
            photos[n] ? stripFrame(*photos[n], FrameW, FrameH) : std::vector<double>{};
        for (int y = 0; y < FrameH; ++y)
            for (int x = 0; x < FrameW; ++x)
                at(x0 + x, y0 + y) = frame.empty() ? 2.0 + 1.2 * y / FrameH
                                                   : frame[static_cast<size_t>(y) * FrameW + x];
        for (int x = x0 - 1; x <= x0 + FrameW; ++x) {
            at(x, y0 - 1) = 0.0;
            at(x, y0 + FrameH) = 1.8;
        }
    }
    for (int x = 0; x < W; ++x) {
        at(x, 0) = 4.4;
        at(x, H - 1) = 0.0;
    }
    // Turned 5 degrees clockwise about its centre, each pixel of the screen
    // taking the strip's nearest.
    const double angle = 5.0 * M_PI / 180.0, c = std::cos(angle), s = std::sin(angle);
    const int reachX = int(std::ceil((W * c + H * s) / 2)) + 1;
    const int reachY = int(std::ceil((W * s + H * c) / 2)) + 1;
    Mask shadow(0, 0, img.width, img.height);
    std::vector<std::pair<int, int>> covered;
    std::vector<double> levels;
    for (int y = cy - reachY; y <= cy + reachY; ++y)
        for (int x = cx - reachX; x <= cx + reachX; ++x) {
            const double dx = x - cx + 0.5, dy = y - cy + 0.5;
            const double u = c * dx + s * dy + W / 2.0, v = -s * dx + c * dy + H / 2.0;
            const int iu = int(std::floor(u)), iv = int(std::floor(v));
            if (iu < 0 || iu >= W || iv < 0 || iv >= H) continue;
            covered.emplace_back(x, y);
            levels.push_back(at(iu, iv));
            shadow.set(x + 5, y + 5);
        }
    img.paint(shadow, 14);
    for (size_t i = 0; i < covered.size(); ++i) {
        const auto [x, y] = covered[i];
        img.put(x, y, dither(levels[i], x, y, MenuRamp));
    }
}

// A light key cap with a dark legend, 17 rows high.
void keycap(Canvas& img, Typesetter& type, const std::string& legend, int x, int y, int w) {
    constexpr int H = 17;
    img.fill(x + 2, y + 2, x + w + 1, y + H + 1, 14);
    for (int dy = 0; dy < H; ++dy)
        for (int dx = 0; dx < w; ++dx)
            img.at(x + dx, y + dy) = dither(6.6 - 1.4 * dy / (H - 1), x + dx, y + dy, MenuRamp);
    img.fill(x, y, x + w - 1, y, 13);
    img.fill(x, y, x, y + H - 1, 13);
    img.fill(x, y + H - 1, x + w - 1, y + H - 1, 9);
    img.fill(x + w - 1, y, x + w - 1, y + H - 1, 9);
    img.at(x, y + H - 1) = 11;
    img.at(x + w - 1, y) = 11;
    if (!legend.empty()) {
        const int width = smallWidth(type, legend, false, 11);
        smallText(img, type, legend, x + (w - width) / 2, y + 2, 14, -1, false, 11);
    }
}

// A small arrow for a key cap.
void arrow(Canvas& img, int x, int y, bool up) {
    static const char* const rows[] = {"...#...", "..###..", ".#####.", "...#...",
                                       "...#...", "...#...", "...#..."};
    for (int r = 0; r < 7; ++r)
        for (int col = 0; col < 7; ++col)
            if (rows[up ? r : 6 - r][col] == '#') img.at(x + col, y + r) = 14;
}

// A sunken box: dark upper-left edge, light lower-right one, the inside a
// shade darker than what it lies on.
void insetBox(Canvas& img, int x0, int y0, int x1, int y1) {
    static const uint8_t darker[16] = {0, 0, 0, 0, 0, 0, 0, 0, 15, 8, 9, 10, 11, 12, 14, 14};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            img.at(x, y) = darker[img.at(x, y) & 15];
    img.fill(x0, y0, x1, y0, 14);
    img.fill(x0, y0, x0, y1, 14);
    img.fill(x0, y1, x1, y1, 11);
    img.fill(x1, y0, x1, y1, 11);
    img.fill(x0 + 1, y0 + 1, x1 - 1, y0 + 1, 15);
    img.fill(x0 + 1, y0 + 1, x0 + 1, y1 - 1, 15);
}

// The key help, bottom right: the caps aligned right against the column of
// their meanings.
void keyHelp(Canvas& img, Typesetter& type) {
    constexpr int X0 = 404, Y0 = 362, X1 = 596, Y1 = 450, Meanings = 492;
    insetBox(img, X0, Y0, X1, Y1);
    int y = Y0 + 12;
    struct Cap {
        const char* legend;
        int width;
        int arrow; // 0 none, 1 up, 2 down
    };
    auto row = [&](std::initializer_list<Cap> caps, const char* meaning) {
        int width = -4;
        for (const Cap& cap : caps)
            width += cap.width + 4;
        int x = Meanings - 12 - width;
        for (const Cap& cap : caps) {
            keycap(img, type, cap.legend, x, y, cap.width);
            if (cap.arrow) arrow(img, x + 6, y + 5, cap.arrow == 1);
            x += cap.width + 4;
        }
        smallText(img, type, meaning, Meanings, y + 1, 13, 14);
        y += 24;
    };
    row({{"", 19, 1}, {"", 19, 2}}, "move");
    row({{"Enter", 49, 0}}, "select");
    row({{"Esc", 33, 0}}, "quit");
}

// The credit under the panel, over an engraved rule.
void credit(Canvas& img, Typesetter& type, const std::string& text) {
    if (text.empty()) return;
    const int width = std::min(smallWidth(type, text), PanelRight - PanelLeft);
    const int x = PanelCentre - width / 2;
    smallText(img, type, text, x, 413, 11, 14);
    img.fill(x, 434, x + width - 1, 434, 14);
    img.fill(x, 435, x + width - 1, 435, 10);
}

IndexedImage menuBackground(Typesetter& type, const Words& words,
                            const std::array<std::optional<Photo>, 3>& strip) {
    Canvas img(Width, MenuHeight);
    backdrop(img);
    panel(img);
    watermark(img, type, words);

    const int initialsEnd = initials(img, type, words.initials);
    const auto [headingEnd, headingLines] = heading(img, type, words.heading, initialsEnd + 22);
    img.fill(RightCentre - 118, headingEnd + 10, RightCentre + 118, headingEnd + 10, 14);
    img.fill(RightCentre - 118, headingEnd + 11, RightCentre + 118, headingEnd + 11, 12);
    int y = headingEnd + 17;
    const std::string first = "the photo report";
    smallText(img, type, first, RightCentre - smallWidth(type, first) / 2, y, 13, 14);
    y += 16;
    if (!words.subtitle.empty() && headingLines < 2) {
        const int width = std::min(smallWidth(type, words.subtitle), 250);
        smallText(img, type, words.subtitle, RightCentre - width / 2, y, 12, 14);
        y += 16;
    }
    filmStrip(img, strip, RightCentre, std::max(292, y + 58));
    keyHelp(img, type);
    credit(img, type, words.credit);
    img.fill(0, ShownRows, Width - 1, MenuHeight - 1, 0);
    return img.image();
}

// --- The text banner --------------------------------------------------------

// Fills `mask` with the gold ramp from `top` to `bottom`, bevelled: the
// highlight 9 on the upper-left edges, the shadow 13 on the lower-right.
void gold(Canvas& img, const Mask& mask, int top, int bottom) {
    for (int y = std::max(mask.top(), 0); y < std::min(mask.top() + mask.height(), img.height);
         ++y) {
        const double t = std::clamp(double(y - top) / std::max(bottom - top, 1), 0.0, 1.0);
        const double level = profile(t, {{0.0, 4.0},
                                         {0.15, 3.8},
                                         {0.42, 2.9},
                                         {0.5, 1.9},
                                         {0.56, 0.4},
                                         {0.8, 1.3},
                                         {1.0, 2.0}});
        for (int x = std::max(mask.left(), 0); x < std::min(mask.left() + mask.width(), img.width);
             ++x)
            if (mask.at(x, y)) img.at(x, y) = dither(level, x, y, Gold);
    }
    img.paint(mask - mask.shifted(-1, -1), 13);
    img.paint(mask - mask.shifted(1, 1), 9);
}

int lettering(Canvas& img, Typesetter& type, const std::string& text, int x, int y) {
    const Ink ink = type.set(text, {.size = 28, .bold = true, .spacing = 1});
    const Mask body = ink.mask(x, y);
    img.paint(body.shifted(2, 2) - body, 0);
    gold(img, body, y, y + ink.height - 1);
    return x + ink.width;
}

int letteringWidth(Typesetter& type, const std::string& text) {
    return type.set(text, {.size = 28, .bold = true, .spacing = 1}).width;
}

// A gold key cap with an engraved legend or down arrow.
void goldCap(Canvas& img, Typesetter& type, int x, int y, int w, int h, const std::string& legend) {
    Mask cap = Mask::box(x, y, x + w - 1, y + h - 1);
    for (const auto& [cx, cy] :
         {std::pair{x, y}, {x + w - 1, y}, {x, y + h - 1}, {x + w - 1, y + h - 1}})
        cap.clear(cx, cy);
    img.paint(cap.shifted(3, 3) - cap, 0);
    gold(img, cap, y, y + h - 1);
    for (int yy = y + 3; yy < y + h - 5; ++yy)
        for (int xx = x + 4; xx < x + w - 4; ++xx)
            img.at(xx, yy) = dither(3.2 - 1.6 * double(yy - y) / h, xx, yy, Gold);
    img.fill(x + 4, y + 2, x + w - 5, y + 2, 13);
    img.fill(x + 3, y + 3, x + 3, y + h - 6, 13);
    img.fill(x + 4, y + h - 5, x + w - 5, y + h - 5, 9);
    const int cx = x + w / 2;
    if (legend.empty()) {
        // A down arrow engraved in 13 with a light lower edge.
        const int sy = y + 8;
        img.fill(cx - 1, sy, cx + 1, sy + 11, 13);
        for (int r = 0; r < 7; ++r)
            img.fill(cx - 6 + r, sy + 11 + r, cx + 6 - r, sy + 11 + r, 13);
        img.at(cx, sy + 18) = 9;
        for (int r = 0; r < 7; ++r)
            img.at(cx + 7 - r, sy + 12 + r) = 10;
        return;
    }
    const Ink ink = type.set(legend, {.size = 15, .bold = true, .spacing = 1});
    const Mask body = ink.mask(cx - ink.width / 2, y + (h - 5 - ink.height) / 2 + 2);
    img.paint(body.shifted(1, 1) - body, 9);
    img.paint(body, 13);
}

// A gold rule with a small diamond at each end.
void goldRule(Canvas& img, int y, int x0, int x1) {
    img.fill(x0, y, x1 - 1, y, 11);
    img.fill(x0, y + 1, x1 - 1, y + 1, 13);
    img.fill(x0 + 1, y - 1, x1 - 2, y - 1, 10);
    for (const int x : {x0 - 6, x1 + 5}) {
        for (int r = -3; r <= 3; ++r) {
            const int w = 3 - std::abs(r);
            img.fill(x - w, y + r, x + w, y + r, 11);
        }
        img.at(x, y - 3) = 9;
        img.at(x - 1, y - 2) = 9;
        img.at(x - 2, y - 1) = 9;
        img.at(x, y + 3) = 13;
    }
}

IndexedImage textBanner(Typesetter& type, const Words& words) {
    Canvas img(Width, BannerHeight);
    // Rising out of the page colour at the top into a band of 3 lower down,
    // a little brighter in the middle of the screen.
    for (int y = 0; y < BannerHeight; ++y)
        for (int x = 0; x < Width; ++x) {
            const double t = std::clamp(y / 143.0, 0.0, 1.0);
            double v = 1.0 + 2.2 * std::pow(std::sin(t * M_PI * 0.62), 1.2) +
                       0.35 * std::exp(-std::pow((x - 320) / 260.0, 2));
            v = std::min(std::clamp(v, 1.0, 3.0), y / 5.0);
            img.at(x, y) = dither(v, x, y, BannerBlue);
        }
    goldRule(img, 12, 40, 600);

    constexpr int CapW = 38, CapH = 34, EscW = 52, Top = 42;
    const Ink sample = type.set("next page", {.size = 28, .bold = true, .spacing = 1});
    const int next = sample.width, quit = letteringWidth(type, "quit");
    int x = (Width - (CapW + 14 + next + 70 + EscW + 14 + quit)) / 2;
    const int textTop = Top + (CapH - 5 - sample.height) / 2 + 1;
    goldCap(img, type, x, Top, CapW, CapH, "");
    x = lettering(img, type, "next page", x + CapW + 14, textTop) + 70;
    goldCap(img, type, x, Top, EscW, CapH, "Esc");
    lettering(img, type, "quit", x + EscW + 14, textTop);

    goldRule(img, 100, 40, 600);
    std::string line = words.heading;
    if (!words.subtitle.empty()) line += "  *  " + words.subtitle;
    if (!words.credit.empty()) line += "  *  " + words.credit;
    const int width = std::min(smallWidth(type, line), 600);
    smallText(img, type, line, (Width - width) / 2, 110, 12, 0);
    img.fill(0, BannerHeight - 1, Width - 1, BannerHeight - 1, 3);
    return img.image();
}

std::vector<std::array<uint8_t, 3>> viewingPalette(const std::array<uint8_t, 48>& levels) {
    std::vector<std::array<uint8_t, 3>> out;
    for (int i = 0; i < 16; ++i) {
        std::array<uint8_t, 3> c{};
        for (int k = 0; k < 3; ++k)
            c[static_cast<size_t>(k)] = eightBitLevel(levels[static_cast<size_t>(3 * i + k)]);
        out.push_back(c);
    }
    return out;
}

} // namespace

std::optional<Pictures> drawPictures(const Words& words,
                                     const std::array<std::optional<Photo>, 3>& strip,
                                     const Palettes& palettes, std::string& fault) {
    Typesetter type;
    if (!type.ready()) {
        fault = type.fault();
        return std::nullopt;
    }
    Pictures out{menuBackground(type, words, strip), textBanner(type, words)};
    out.menuBackground.palette = viewingPalette(palettes.menu);
    out.textBanner.palette = viewingPalette(palettes.text);
    return out;
}

Bytes planesAsPng(const Bytes& planes, int height, const std::array<uint8_t, 48>& palette) {
    const size_t plane = planes.size() / 4;
    pngio::IndexedImage image{Width, height, Bytes(static_cast<size_t>(Width) * height), {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < Width; ++x) {
            const size_t at = static_cast<size_t>(y) * (Width / 8) + x / 8;
            uint8_t c = 0;
            for (int k = 0; k < 4; ++k)
                if (planes[k * plane + at] & (0x80 >> (x % 8))) c |= static_cast<uint8_t>(1 << k);
            image.indices[static_cast<size_t>(y) * Width + x] = c;
        }
    for (const std::array<uint8_t, 3>& c : viewingPalette(palette))
        image.palette.push_back({c[0], c[1], c[2]});
    Bytes png;
    std::string error;
    if (!pngio::encodeIndexed(image, png, error)) return {};
    return png;
}

} // namespace dataset::art
