// icongen: draws the desktop icon from the menu background, the program's own
// art. It finds the maker's initials (the chrome colours of the picture's
// palette, in the top right corner), takes a square of the picture around
// them, continues the dithered backdrop where the square leaves the free
// area above the title, rounds the corners and writes one RGBA PNG per size.
//
//   icongen MENU_BACKGROUND.png OUTPUT_DIR SIZE...
//
// writes OUTPUT_DIR/SIZExSIZE/apps/vellorum.png for each SIZE.
#include "lib/png_io.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Where the initials are looked for, and which palette entries they are drawn
// in (the chrome greys 11..13 of the menu palette; 10 is also a shade of the
// dithered backdrop). Rows from SearchBottom on hold the program's title,
// which the icon leaves out.
constexpr int SearchLeft = 370;
constexpr int SearchBottom = 170;
constexpr int FirstChrome = 11;
constexpr int LastChrome = 13;
constexpr int Margin = 10;      // backdrop kept around the initials (and their shadow)
constexpr int MasterSize = 256; // the square taken from the picture, at 1x
constexpr int DitherPeriod = 4; // the backdrop's ordered dither repeats every 4 rows

using pngio::IndexedImage;

struct RgbaImage {
    int size = 0;
    std::vector<double> pixels; // linear-light premultiplied R, G, B, A per pixel
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "icongen: %s\n", message.c_str());
    std::exit(1);
}

IndexedImage readIndexedPng(const std::string& path) {
    pngio::Bytes bytes;
    std::string error;
    if (!pngio::readFile(path, bytes, error)) fail(error);
    IndexedImage image;
    if (!pngio::decodeIndexed(bytes, image, error)) fail(path + ": " + error);
    return image;
}

double toLinear(uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint8_t toSrgb(double c) {
    c = std::clamp(c, 0.0, 1.0);
    const double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(v * 255.0));
}

// The square of the picture around the initials, MasterSize wide, at 1x.
RgbaImage takeMaster(const IndexedImage& art) {
    int left = art.width, right = -1, top = art.height, bottom = -1;
    for (int y = 0; y < std::min(SearchBottom, art.height); ++y)
        for (int x = SearchLeft; x < art.width; ++x) {
            const int index = art.indices[static_cast<size_t>(y) * art.width + x];
            if (index < FirstChrome || index > LastChrome) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < 0) fail("no initials in chrome colours found in the top right of the picture");
    if (right - left + 1 + 2 * Margin > MasterSize || bottom - top + 1 + 2 * Margin > MasterSize)
        fail("the initials are larger than the icon");
    // The free rows: everything above the title.
    const int freeTop = 0;
    const int freeBottom = std::min(SearchBottom, art.height); // exclusive
    const int originX =
        std::clamp((left + right + 1) / 2 - MasterSize / 2, 0, art.width - MasterSize);
    const int originY = (top + bottom + 1) / 2 - MasterSize / 2;

    // Rows outside the free band repeat a row of the band's edge with the
    // same dither phase, so the backdrop's pattern runs on unbroken.
    auto sourceRow = [&](int y) {
        if (y < freeTop)
            return freeTop + ((y - freeTop) % DitherPeriod + DitherPeriod) % DitherPeriod;
        if (y >= freeBottom) {
            const int base = freeBottom - DitherPeriod;
            return base + ((y - base) % DitherPeriod + DitherPeriod) % DitherPeriod;
        }
        return y;
    };

    RgbaImage master;
    master.size = MasterSize;
    master.pixels.resize(static_cast<size_t>(MasterSize) * MasterSize * 4);
    for (int y = 0; y < MasterSize; ++y) {
        const int sy = sourceRow(originY + y);
        for (int x = 0; x < MasterSize; ++x) {
            const pngio::Colour& c =
                art.palette.at(art.indices[static_cast<size_t>(sy) * art.width + originX + x]);
            double* out = &master.pixels[(static_cast<size_t>(y) * MasterSize + x) * 4];
            out[0] = toLinear(c.red);
            out[1] = toLinear(c.green);
            out[2] = toLinear(c.blue);
            out[3] = 1.0;
        }
    }
    return master;
}

// Area average in linear light: each output pixel is the mean of the master
// pixels it covers, partly covered ones weighted by their share.
RgbaImage shrink(const RgbaImage& master, int size) {
    RgbaImage out;
    out.size = size;
    out.pixels.assign(static_cast<size_t>(size) * size * 4, 0.0);
    const double scale = static_cast<double>(master.size) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum[4] = {0, 0, 0, 0}, weightSum = 0;
            const double y0 = y * scale, y1 = (y + 1) * scale, x0 = x * scale, x1 = (x + 1) * scale;
            for (int sy = static_cast<int>(y0); sy < std::ceil(y1) && sy < master.size; ++sy) {
                const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (int sx = static_cast<int>(x0); sx < std::ceil(x1) && sx < master.size; ++sx) {
                    const double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
                    const double* p =
                        &master.pixels[(static_cast<size_t>(sy) * master.size + sx) * 4];
                    for (int k = 0; k < 4; ++k)
                        sum[k] += w * p[k];
                    weightSum += w;
                }
            }
            double* o = &out.pixels[(static_cast<size_t>(y) * size + x) * 4];
            for (int k = 0; k < 4; ++k)
                o[k] = sum[k] / weightSum;
        }
    return out;
}

// Rounded corners, a dark rim and a light top edge like the bevels of the
// menu's own panels; coverage by 4x4 supersampling.
void finish(RgbaImage& icon) {
    const int size = icon.size;
    const double radius = size * 0.14;
    const double rim = std::max(1.0, size / 64.0);
    const double rimColour[3] = {toLinear(24), toLinear(24), toLinear(40)};
    auto inside = [&](double px, double py, double inset) {
        const double lo = radius, hi = size - radius;
        const double cx = std::clamp(px, lo, hi), cy = std::clamp(py, lo, hi);
        return std::hypot(px - cx, py - cy) <= radius - inset && px >= inset && py >= inset &&
               px <= size - inset && py <= size - inset;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int covered = 0, inner = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    covered += inside(px, py, 0);
                    inner += inside(px, py, rim);
                }
            double* p = &icon.pixels[(static_cast<size_t>(y) * size + x) * 4];
            const double rimShare = (covered - inner) / 16.0, innerShare = inner / 16.0;
            for (int k = 0; k < 3; ++k)
                p[k] = p[k] * innerShare + rimColour[k] * rimShare;
            p[3] = covered / 16.0;
        }
}

void writeRgbaPng(const RgbaImage& icon, const std::filesystem::path& path) {
    std::vector<uint8_t> bytes(static_cast<size_t>(icon.size) * icon.size * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const double a = icon.pixels[i + 3];
        for (int k = 0; k < 3; ++k)
            bytes[i + k] = a > 0 ? toSrgb(icon.pixels[i + k] / a) : 0;
        bytes[i + 3] = static_cast<uint8_t>(std::lround(a * 255.0));
    }
    pngio::Bytes png;
    std::string error;
    if (!pngio::encodeRgba({icon.size, icon.size, std::move(bytes)}, png, error))
        fail("cannot encode " + path.string() + ": " + error);
    std::filesystem::create_directories(path.parent_path());
    const std::string temporary = path.string() + ".tmp";
    if (!pngio::writeFile(temporary, png, error)) fail(error);
    std::filesystem::rename(temporary, path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: icongen MENU_BACKGROUND.png OUTPUT_DIR SIZE...\n");
        return 2;
    }
    const IndexedImage art = readIndexedPng(argv[1]);
    const RgbaImage master = takeMaster(art);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > MasterSize)
            fail(std::string("bad size ") + argv[i] + " (16 to 256)");
        RgbaImage icon = size == MasterSize ? master : shrink(master, size);
        finish(icon);
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        writeRgbaPng(icon, std::filesystem::path(argv[2]) / dir / "apps" / "vellorum.png");
    }
    return 0;
}
