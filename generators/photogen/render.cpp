/*
 * Turns a scene function into a finished picture, and supplies the noise, sky and camera maths
 * such functions are built from. render calls the function at points inside each pixel, sharing
 * the rows among threads; bloom and vignette may then alter the canvas, and toneMap makes bytes of
 * it. The two lens effects work on linear light, so they belong before toneMap, which clamps and
 * rounds. The noise and sky functions keep no state between calls, so a picture doesn't depend on
 * how many threads drew it.
 */
#include "render.h"

#include <thread>

namespace photogen {

Vec3 srgb(int r, int g, int b) {
    auto lin = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return {lin(r), lin(g), lin(b)};
}

// The products wrap in unsigned arithmetic, so negative lattice points hash as well as positive
// ones. Keeping 24 bits makes the result run from 0 up to, but not including, 1.
double hash2(int x, int y, int seed) {
    std::uint32_t h = std::uint32_t(x) * 0x8DA6B343u ^ std::uint32_t(y) * 0xD8163841u ^
                      std::uint32_t(seed) * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / double(0x1000000);
}

double valueNoise(double x, double y, int seed) {
    // floor, not truncation, keeps the cells even across zero: x = -0.25 lies in cell -1 at tx =
    // 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    double tx = x - fx, ty = y - fy;
    // Quintic easing hides the lattice that linear blending shows.
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    const double a = hash2(ix, iy, seed), b = hash2(ix + 1, iy, seed);
    const double c = hash2(ix, iy + 1, seed), d = hash2(ix + 1, iy + 1, seed);
    return mixd(mixd(a, b, tx), mixd(c, d, tx), ty) * 2 - 1;
}

// Dividing by norm holds the range whatever the gain: three octaves at 0.5 sum to 1.75. The turn
// between octaves has length 2 (from 1.6 and 1.2), so each is twice as fine as the last. At least
// one octave is needed, or norm stays 0.
double fbm(double x, double y, int octaves, int seed, double gain) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(x, y, seed + o * 131);
        norm += amp;
        amp *= gain;
        // Rotate each octave a little so that the lattice never lines up.
        const double nx = x * 1.6 - y * 1.2, ny = x * 1.2 + y * 1.6;
        x = nx + 17.3;
        y = ny + 5.1;
    }
    return sum / norm;
}

double ridged(double x, double y, int octaves, int seed) {
    double sum = 0, amp = 1, norm = 0, weight = 1;
    for (int o = 0; o < octaves; ++o) {
        // 1 - |noise| peaks along the lines where the noise crosses zero, and squaring sharpens
        // the peak. weight carries this height into the next octave, so detail gathers on ridges
        // and hollows stay smooth: 0.5 lets 0.75 of it through.
        double n = 1 - std::fabs(valueNoise(x, y, seed + o * 71));
        n *= n * weight;
        weight = clamp01(n * 1.5);
        sum += n * amp;
        norm += amp;
        amp *= 0.5;
        const double nx = x * 1.7 - y * 1.0, ny = x * 1.0 + y * 1.7;
        x = nx + 3.7;
        y = ny + 11.9;
    }
    return sum / norm;
}

// shade runs on several threads at once, so it may only read what it shares. It must not throw, as
// an exception leaving a worker ends the program. n must be at least 1.
Canvas render(const Shader& shade, int n) {
    Canvas canvas;
    const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    auto band = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < Width; ++x) {
                Vec3 sum;
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i)
                        sum += shade(x + (i + 0.5) / n, y + (j + 0.5) / n);
                canvas.at(x, y) = sum / double(n * n);
            }
    };
    // Photos are rendered several at a time already; a few bands each keeps
    // a lone photo (while iterating on a scene) quick too.
    std::vector<std::thread> pool;
    // Rounded up so that no row is left over: of 200 rows, three threads take 67 each, and min
    // cuts the last band to 134..200.
    const int rows = (Height + int(threads) - 1) / int(threads);
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(band, int(t) * rows, std::min(Height, int(t + 1) * rows));
    band(0, std::min(Height, rows));
    for (auto& t : pool)
        t.join();
    return canvas;
}

void bloom(Canvas& canvas, double threshold, double strength, double radius) {
    std::vector<Vec3> bright(canvas.pixels.size());
    for (std::size_t i = 0; i < bright.size(); ++i) {
        const Vec3& c = canvas.pixels[i];
        const double luma = 0.2126 * c.x + 0.7152 * c.y + 0.0722 * c.z;
        // Only the part above the threshold spreads, with its hue kept: luma 1 at threshold 0.5
        // passes half the colour.
        bright[i] = luma > threshold ? c * ((luma - threshold) / luma) : Vec3{};
    }
    // Three deviations each way hold nearly all of the Gaussian: radius 3 gives r = 9 and 19
    // weights. The radius must be above 0.
    const int r = int(std::ceil(radius * 3));
    std::vector<double> kernel(std::size_t(2 * r + 1));
    double sum = 0;
    for (int k = -r; k <= r; ++k)
        sum += kernel[std::size_t(k + r)] = std::exp(-0.5 * k * k / (radius * radius));
    for (auto& k : kernel)
        k /= sum;
    std::vector<Vec3> tmp(bright.size());
    // A Gaussian splits into a pass along the rows and one down the columns, 19 + 19 reads a pixel
    // in place of 19 * 19. Pixels repeat beyond the border, so the edges don't darken.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            Vec3 s;
            for (int k = -r; k <= r; ++k)
                s += bright[std::size_t(y) * Width + std::clamp(x + k, 0, Width - 1)] *
                     kernel[std::size_t(k + r)];
            tmp[std::size_t(y) * Width + x] = s;
        }
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            Vec3 s;
            for (int k = -r; k <= r; ++k)
                s += tmp[std::size_t(std::clamp(y + k, 0, Height - 1)) * Width + x] *
                     kernel[std::size_t(k + r)];
            canvas.at(x, y) += s * strength;
        }
}

void vignette(Canvas& canvas, double amount) {
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const double dx = (x + 0.5 - Width / 2.0) / (Width / 2.0);
            // Divided by half the width, like dx, so that the falloff is round. A corner has dx
            // near 1 and dy near 0.625, so amount 0.2 leaves it about 0.72 of its light.
            const double dy = (y + 0.5 - Height / 2.0) / (Width / 2.0);
            canvas.at(x, y) *= 1 - amount * (dx * dx + dy * dy);
        }
}

vlt::RgbImage toneMap(const Canvas& canvas, double exposure) {
    // A filmic shoulder (Narkowicz's fit of the ACES curve): highlights roll
    // off instead of clipping, as on film.
    auto curve = [](double v) {
        v = std::max(0.0, v);
        return clamp01((v * (2.51 * v + 0.03)) / (v * (2.43 * v + 0.59) + 0.14));
    };
    auto encode = [](double v) {
        const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        return std::uint8_t(std::lround(clamp01(s) * 255));
    };
    vlt::RgbImage image{Width, Height, std::vector<std::uint8_t>(std::size_t(Width) * Height * 3)};
    for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
        const Vec3 c = canvas.pixels[i] * exposure;
        image.rgb[i * 3] = encode(curve(c.x));
        image.rgb[i * 3 + 1] = encode(curve(c.y));
        image.rgb[i * 3 + 2] = encode(curve(c.z));
    }
    return image;
}

Vec3 Sky::eval(const Vec3& dir) const {
    const double e = std::max(0.0, dir.y);
    Vec3 c = mix(horizon, zenith, std::pow(e, 0.55));
    const double cosSun = dot(dir, sunDir);
    // Rounding can push the product of two unit vectors past 1, where acos gives NaN.
    const double angle = std::acos(std::clamp(cosSun, -1.0, 1.0));
    // Halo: a wide soft part and a tight bright one.
    c += sunColour * glow * (0.10 * std::exp(-angle * 3.0) + 0.5 * std::exp(-angle * 18.0));
    // The edges are given high to low, which reverses smoothstep: 1 within 0.85 of sunSize, 0
    // beyond 1.15.
    c += sunColour * (smoothstep(sunSize * 1.15, sunSize * 0.85, angle) * 12.0);
    return c;
}

Vec3 cloudySky(const Sky& sky, const Vec3& dir, double cover, int seed, const Vec3& cloudLit,
               const Vec3& cloudShade) {
    Vec3 c = sky.eval(dir);
    if (dir.y <= 0.01) return c;
    const double t = 1.0 / dir.y;
    const double u = dir.x * t * 0.9, v = dir.z * t * 0.9;
    const double n = fbm(u * 0.7, v * 1.4, 6, seed);
    // cover shifts both thresholds: at 0 cloud starts at n = 0.1 and is full at 0.6, at 0.3 it
    // starts at -0.2. The second factor fades the layer in above the horizon, where 1 / dir.y
    // squeezes it.
    const double density =
        smoothstep(0.45 - cover, 0.95 - cover, n + 0.35) * smoothstep(0.02, 0.2, dir.y);
    if (density <= 0) return c;
    // Thicker cloud toward the sun means this side is in its shadow.
    const double toward =
        fbm(u * 0.7 + sky.sunDir.x * 0.15, v * 1.4 + sky.sunDir.z * 0.15, 4, seed);
    const double lit = clamp01(0.65 + (n - toward) * 2.5);
    Vec3 colour = mix(cloudShade, cloudLit, lit);
    // The sun shines through thin edges.
    const double nearSun = std::exp(-std::acos(std::clamp(dot(dir, sky.sunDir), -1.0, 1.0)) * 4);
    colour += sky.sunColour * (nearSun * (1 - density) * 0.8);
    return mix(c, colour, density * 0.95);
}

// from and to must differ, and the view must not be straight up or down, or a zero vector gets
// normalised.
Camera Camera::lookAt(const Vec3& from, const Vec3& to, double focal) {
    Camera cam;
    cam.position = from;
    cam.forward = normalize(to - from);
    cam.right = normalize(cross(Vec3{0, 1, 0}, cam.forward));
    cam.up = cross(cam.forward, cam.right);
    cam.focal = focal;
    cam.horizonRow = Height / 2.0;
    return cam;
}

Vec3 Camera::ray(double x, double y) const {
    return normalize(forward * focal + right * (x - Width / 2.0) + up * (horizonRow - y));
}

} // namespace photogen
