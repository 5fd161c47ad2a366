#include "vlt/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace vlt {

namespace {

constexpr double Lobes = 3.0;

const std::array<float, 256>& linearFromSrgb() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[i] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

std::uint8_t srgbFromLinear(float linear) {
    const double v = std::clamp(double(linear), 0.0, 1.0);
    const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return std::uint8_t(std::lround(s * 255.0));
}

double lanczos(double x) {
    x = std::fabs(x);
    if (x < 1e-9) return 1.0;
    if (x >= Lobes) return 0.0;
    const double px = std::numbers::pi * x;
    return Lobes * std::sin(px) * std::sin(px / Lobes) / (px * px);
}

// For each output sample along one axis, the source samples and weights
// that make it. The output covers [start, start + length) of the source.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights; // `width` weights per output sample
    int width = 0;
};

Taps makeTaps(int outCount, int sourceCount, double start, double length) {
    const double scale = length / outCount;
    const double stretch = std::max(scale, 1.0);
    const double support = Lobes * stretch;
    Taps taps;
    taps.width = int(std::ceil(support * 2)) + 2;
    taps.first.resize(outCount);
    taps.count.resize(outCount);
    taps.weights.assign(std::size_t(outCount) * taps.width, 0.0f);
    for (int i = 0; i < outCount; ++i) {
        const double centre = start + (i + 0.5) * scale;
        int lo = int(std::floor(centre - support));
        int hi = int(std::ceil(centre + support));
        lo = std::max(lo, int(std::floor(start)));
        hi = std::min(hi, int(std::ceil(start + length)) - 1);
        lo = std::clamp(lo, 0, sourceCount - 1);
        hi = std::clamp(hi, lo, sourceCount - 1);
        hi = std::min(hi, lo + taps.width - 1);
        double sum = 0;
        std::vector<double> w(std::size_t(hi - lo + 1));
        for (int j = lo; j <= hi; ++j) {
            w[std::size_t(j - lo)] = lanczos((j + 0.5 - centre) / stretch);
            sum += w[std::size_t(j - lo)];
        }
        if (std::fabs(sum) < 1e-12) { // cannot happen with a sane frame, but never divide by 0
            w.assign(w.size(), 0.0);
            w[std::size_t(std::clamp(int(centre) - lo, 0, hi - lo))] = 1.0;
            sum = 1.0;
        }
        taps.first[i] = lo;
        taps.count[i] = hi - lo + 1;
        for (int j = 0; j <= hi - lo; ++j)
            taps.weights[std::size_t(i) * taps.width + j] = float(w[std::size_t(j)] / sum);
    }
    return taps;
}

// The part of the source that fills the frame, and the part of the frame it fills.
struct Placement {
    double sx, sy, sw, sh; // source rectangle
    int dx, dy, dw, dh;    // destination rectangle
};

Placement place(int width, int height, Framing framing, Focus focus = {}) {
    const double aspect = double(PhotoWidth) / PhotoHeight;
    const double sourceAspect = double(width) / height;
    Placement p{0, 0, double(width), double(height), 0, 0, PhotoWidth, PhotoHeight};
    if (framing == Framing::Crop) {
        if (sourceAspect > aspect) {
            p.sw = height * aspect;
            p.sx = std::clamp(focus.x * width - p.sw / 2, 0.0, width - p.sw);
        } else {
            p.sh = width / aspect;
            p.sy = std::clamp(focus.y * height - p.sh / 2, 0.0, height - p.sh);
        }
    } else {
        if (sourceAspect > aspect) {
            p.dh = std::clamp(int(std::lround(PhotoWidth / sourceAspect)), 1, PhotoHeight);
            p.dy = (PhotoHeight - p.dh) / 2;
        } else {
            p.dw = std::clamp(int(std::lround(PhotoHeight * sourceAspect)), 1, PhotoWidth);
            p.dx = (PhotoWidth - p.dw) / 2;
        }
    }
    return p;
}

} // namespace

int decodeShrinkFor(int width, int height, Framing framing) {
    const Placement p = place(width, height, framing);
    int denominator = 1;
    while (denominator < 8 && p.sw / (denominator * 2) >= 2.0 * p.dw &&
           p.sh / (denominator * 2) >= 2.0 * p.dh)
        denominator *= 2;
    return denominator;
}

Focus defaultFocus(int width, int height) {
    // A portrait's subject stands or sits in it, the head in its upper
    // part: a cut about the middle keeps a chest and loses the face. Three
    // tenths of the way down keeps the eyes of a head-and-shoulders photo
    // (about a third down) in the frame with the top of the head.
    if (height > width) return {0.5, 0.3};
    return {};
}

Focus attentionFocus(const RgbImage& image) {
    // A copy of at most 160 pixels across, by plain averaging of blocks.
    const int step = std::max(1, std::max(image.width, image.height) / 160);
    const int w = std::max(1, image.width / step), h = std::max(1, image.height / step);
    std::vector<float> luma(std::size_t(w) * h), saturation(std::size_t(w) * h);
    std::vector<bool> skin(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float sum[3] = {0, 0, 0};
            for (int yy = y * step; yy < (y + 1) * step && yy < image.height; ++yy)
                for (int xx = x * step; xx < (x + 1) * step && xx < image.width; ++xx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += image.rgb[(std::size_t(yy) * image.width + xx) * 3 + c];
            const float n = float(step * step);
            const float r = sum[0] / n, g = sum[1] / n, b = sum[2] / n;
            const std::size_t at = std::size_t(y) * w + x;
            luma[at] = 0.299f * r + 0.587f * g + 0.114f * b;
            saturation[at] = std::max({r, g, b}) - std::min({r, g, b});
            // Skin of any complexion lies in a small box of the colour
            // plane (Cb 77..127, Cr 133..173 of JPEG's YCbCr), lit or not;
            // an orange coat, red lips and blue sky lie outside it.
            const float cb = 128 - 0.168736f * r - 0.331264f * g + 0.5f * b;
            const float cr = 128 + 0.5f * r - 0.418688f * g - 0.081312f * b;
            skin[at] = luma[at] > 40 && cb >= 77 && cb <= 127 && cr >= 133 && cr <= 173;
        }
    // Interest: the strength of the edges (a Laplacian of the luma) and of
    // the colour, summed per column and per row; skin apart.
    std::vector<double> columns(std::size_t(w), 0.0), rows(std::size_t(h), 0.0);
    std::vector<double> skinColumns(std::size_t(w), 0.0), skinRows(std::size_t(h), 0.0);
    double skinPixels = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto at = [&](int xx, int yy) {
                return luma[std::size_t(std::clamp(yy, 0, h - 1)) * w + std::clamp(xx, 0, w - 1)];
            };
            const float edge =
                std::abs(4 * at(x, y) - at(x - 1, y) - at(x + 1, y) - at(x, y - 1) - at(x, y + 1));
            const double interest = edge + 0.1 * saturation[std::size_t(y) * w + x];
            columns[std::size_t(x)] += interest;
            rows[std::size_t(y)] += interest;
            // Skin is smooth: a brown check or stripe is cloth, not a face.
            if (skin[std::size_t(y) * w + x] && edge < 24) {
                skinColumns[std::size_t(x)] += 1;
                skinRows[std::size_t(y)] += 1;
                skinPixels += 1;
            }
        }
    // Where a person is in the picture, the face is what the crop must
    // keep: the skin outweighs the rest by far. A few stray pixels of the
    // colour (wood, sand) in a picture of no one are not a person.
    const bool person = skinPixels >= 0.005 * w * h;
    // A black-and-white portrait shows no skin to find, and its background
    // (grass, a wall, foliage) often has more edges than a face: it is cut
    // as a portrait that says nothing is.
    const double colour =
        std::accumulate(saturation.begin(), saturation.end(), 0.0) / saturation.size();
    if (h > w && !person && colour < 6) return defaultFocus(w, h);
    auto blend = [&](std::vector<double>& line, const std::vector<double>& skinLine) {
        double total = 0, skinTotal = 0;
        for (std::size_t i = 0; i < line.size(); ++i)
            total += line[i], skinTotal += skinLine[i];
        for (std::size_t i = 0; i < line.size(); ++i)
            line[i] = (total > 0 ? line[i] / total : 0) +
                      (person && skinTotal > 0 ? 4 * skinLine[i] / skinTotal : 0);
    };
    blend(columns, skinColumns);
    blend(rows, skinRows);
    // In a portrait the face is in the upper part: of windows much alike,
    // the higher wins.
    if (h > w)
        for (int y = 0; y < h; ++y)
            rows[std::size_t(y)] *= 1.0 - 0.3 * y / h;
    // The window of the crop's size that holds the most of it.
    auto best = [](const std::vector<double>& line, int window) {
        const int n = int(line.size());
        window = std::clamp(window, 1, n);
        double sum = 0;
        for (int i = 0; i < window; ++i)
            sum += line[std::size_t(i)];
        double most = sum;
        int start = 0;
        for (int i = window; i < n; ++i) {
            sum += line[std::size_t(i)] - line[std::size_t(i - window)];
            if (sum > most + 1e-9) {
                most = sum;
                start = i - window + 1;
            }
        }
        return (start + window / 2.0) / n;
    };
    const double aspect = double(PhotoWidth) / PhotoHeight;
    Focus focus;
    if (double(w) / h > aspect)
        focus.x = best(columns, int(std::lround(h * aspect)));
    else
        focus.y = best(rows, int(std::lround(w / aspect)));
    return focus;
}

RgbImage scaleToPhoto(const RgbImage& source, Framing framing, Focus focus) {
    const Placement p = place(source.width, source.height, framing, focus);
    const Taps across = makeTaps(p.dw, source.width, p.sx, p.sw);
    const Taps down = makeTaps(p.dh, source.height, p.sy, p.sh);
    const auto& toLinear = linearFromSrgb();

    // Only the source rows the vertical pass reaches are filtered across.
    const int rowLo = down.first.front();
    const int rowHi = down.first.back() + down.count.back() - 1;
    std::vector<float> rows(std::size_t(rowHi - rowLo + 1) * p.dw * 3);
    for (int y = rowLo; y <= rowHi; ++y) {
        const std::uint8_t* src = source.rgb.data() + std::size_t(y) * source.width * 3;
        float* dst = rows.data() + std::size_t(y - rowLo) * p.dw * 3;
        for (int x = 0; x < p.dw; ++x) {
            const float* w = &across.weights[std::size_t(x) * across.width];
            float r = 0, g = 0, b = 0;
            const std::uint8_t* s = src + std::size_t(across.first[x]) * 3;
            for (int k = 0; k < across.count[x]; ++k, s += 3) {
                r += w[k] * toLinear[s[0]];
                g += w[k] * toLinear[s[1]];
                b += w[k] * toLinear[s[2]];
            }
            dst[x * 3] = r;
            dst[x * 3 + 1] = g;
            dst[x * 3 + 2] = b;
        }
    }

    RgbImage out{PhotoWidth, PhotoHeight, std::vector<std::uint8_t>(PixelCount * 3, 0)};
    std::vector<float> line(std::size_t(p.dw) * 3);
    for (int y = 0; y < p.dh; ++y) {
        std::fill(line.begin(), line.end(), 0.0f);
        const float* w = &down.weights[std::size_t(y) * down.width];
        for (int k = 0; k < down.count[y]; ++k) {
            const float* src = rows.data() + std::size_t(down.first[y] + k - rowLo) * p.dw * 3;
            for (std::size_t i = 0; i < line.size(); ++i)
                line[i] += w[k] * src[i];
        }
        std::uint8_t* dst = out.rgb.data() + (std::size_t(p.dy + y) * PhotoWidth + p.dx) * 3;
        for (std::size_t i = 0; i < line.size(); ++i)
            dst[i] = srgbFromLinear(line[i]);
    }
    return out;
}

} // namespace vlt
