// The little renderer behind the sample photos: linear-light colours, a
// supersampled canvas, value noise, sky and water helpers, bloom and the
// final tone curve.
#pragma once
#include "vlt/image_io.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace photogen {

struct Vec3 {
    double x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(double a, double b, double c) : x(a), y(b), z(c) {}
    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(double s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
    Vec3& operator*=(double s) { return *this = *this * s; }
};
constexpr Vec3 operator*(double s, const Vec3& v) {
    return v * s;
}
inline double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vec3& v) {
    return std::sqrt(dot(v, v));
}
inline Vec3 normalize(const Vec3& v) {
    return v / length(v);
}
inline Vec3 mix(const Vec3& a, const Vec3& b, double t) {
    return a + (b - a) * t;
}
inline Vec3 reflect(const Vec3& d, const Vec3& n) {
    return d - n * (2 * dot(d, n));
}

inline double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
inline double smoothstep(double a, double b, double x) {
    const double t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
inline double mixd(double a, double b, double t) {
    return a + (b - a) * t;
}

// An sRGB colour given as 0..255 components, in linear light.
Vec3 srgb(int r, int g, int b);

// Small deterministic random numbers, one stream per photo.
class Rng {
  public:
    explicit Rng(std::uint64_t seed)
        : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return int(next() % std::uint64_t(n)); }

  private:
    std::uint64_t state_;
};

// Hash of integer lattice points to 0..1, the basis of the noise.
double hash2(int x, int y, int seed);
double valueNoise(double x, double y, int seed);
// Fractal sum of `octaves` noise layers, about -1..1 (value noise centred).
double fbm(double x, double y, int octaves, int seed, double gain = 0.5);
// Sharp-crested noise for mountain ridges, 0..1.
double ridged(double x, double y, int octaves, int seed);

constexpr int Width = vlt::PhotoWidth;
constexpr int Height = vlt::PhotoHeight;

// A 320x200 picture in linear light, values may exceed 1 before tone mapping.
struct Canvas {
    std::vector<Vec3> pixels = std::vector<Vec3>(std::size_t(Width) * Height);
    Vec3& at(int x, int y) { return pixels[std::size_t(y) * Width + x]; }
    const Vec3& at(int x, int y) const { return pixels[std::size_t(y) * Width + x]; }
};

// Evaluates `shade` at n x n points in every pixel (x right, y down, pixel
// (0,0) covering 0..1) and averages them: anti-aliasing for every scene.
using Shader = std::function<Vec3(double x, double y)>;
Canvas render(const Shader& shade, int n);

// Light spilling around bright parts, as a lens and the eye see it.
void bloom(Canvas& canvas, double threshold, double strength, double radius);

// Darker corners, as a real lens gives.
void vignette(Canvas& canvas, double amount);

// Filmic curve and sRGB encoding.
vlt::RgbImage toneMap(const Canvas& canvas, double exposure);

// A simple sky: a gradient by elevation (0 at the horizon, 1 straight up),
// with the sun's disc and glow. `sunDir` and `dir` are unit vectors, y up.
struct Sky {
    Vec3 zenith, horizon, sunColour;
    Vec3 sunDir;
    double sunSize = 0.02; // angular radius in radians, about
    double glow = 1.0;     // strength of the halo
    Vec3 eval(const Vec3& dir) const;
};

// Clouds on a flat layer above the ground, lit from the sun's side, over
// the sky. `cover` 0 gives scattered clouds, 0.3 a sky mostly covered.
Vec3 cloudySky(const Sky& sky, const Vec3& dir, double cover, int seed, const Vec3& cloudLit,
               const Vec3& cloudShade);

// A camera at the origin looking down +z, y up; `focal` in pixels and the
// horizon (pitch 0) crossing row `horizonRow`.
struct Camera {
    double focal = 300;
    double horizonRow = 100;
    Vec3 position{0, 0, 0};
    Vec3 forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
    static Camera lookAt(const Vec3& from, const Vec3& to, double focal);
    Vec3 ray(double x, double y) const;
};

} // namespace photogen
