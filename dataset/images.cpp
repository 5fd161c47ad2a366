// The pictures: indexed PNGs whose colour indices are the colours. The
// PNG's palette only helps people look at them; the program shows them in
// its own palette, so a palette that differs gets a warning, not a fault.
#include "dataset/folder.h"

#include "lib/png_io.h"

#include <sstream>

namespace dataset {

namespace {

// The caller sets `problem` behind the file's path in a report, so some of its texts start with a
// verb ("is 5000x200, ..."). `image` is written only after every check has passed; a refused file
// leaves it as it was.
bool decodePng(const Bytes& bytes, IndexedImage& image, std::string& problem) {
    const std::optional<pngio::Header> header = pngio::readHeader(bytes);
    if (!header) {
        problem = "not a readable PNG";
        return false;
    }
    // Indexed PNGs of depth 1 or 2 are refused here as well, not just the other colour types.
    if (header->colourType != pngio::ColourType::Palette ||
        (header->bitDepth != 4 && header->bitDepth != 8)) {
        problem = "need an indexed PNG (colour type 3) of bit depth 4 or 8, found colour type " +
                  std::to_string(int(header->colourType)) + " with bit depth " +
                  std::to_string(header->bitDepth);
        return false;
    }
    // The limit is tested on the header, so a file that claims a huge size is turned away before
    // decodeIndexed runs. 4096 itself still passes; the exact size each picture needs is checked
    // later by sizeFits.
    if (header->width > 4096 || header->height > 4096) {
        problem = "is " + std::to_string(header->width) + "x" + std::to_string(header->height) +
                  ", far larger than any picture of the set";
        return false;
    }
    pngio::IndexedImage decoded;
    if (!pngio::decodeIndexed(bytes, decoded, problem)) {
        // The right side is built from the old value first, so the decoder's own reason stays
        // behind the prefix.
        problem = "not a readable PNG: " + problem;
        return false;
    }
    image.width = decoded.width;
    image.height = decoded.height;
    // Only the indices are moved out; `decoded.palette` stays intact for the loop below.
    image.pixels = std::move(decoded.indices);
    image.palette.clear();
    for (const pngio::Colour& c : decoded.palette)
        image.palette.push_back({c.red, c.green, c.blue});
    return true;
}

struct Rect {
    int left, top, right, bottom; // inclusive
};

// Reports the pixels of `region` whose colour `allowed` rejects: the first
// one and how many there are, which is what the artist needs to find them.
void checkColours(const IndexedImage& image, const std::string& path, Rect region,
                  bool (*allowed)(uint8_t), const std::string& rule, Report& report) {
    // `region` is not clipped to the picture, so a caller runs sizeFits first and passes inclusive
    // bounds that lie within that size.
    int count = 0, firstX = 0, firstY = 0;
    uint8_t firstColour = 0;
    for (int y = region.top; y <= region.bottom; ++y)
        for (int x = region.left; x <= region.right; ++x) {
            // Pixels lie row after row, one byte each: in a picture 640 wide, x 5 of row 2 is at 2
            // * 640 + 5 = 1285.
            const uint8_t c = image.pixels[static_cast<size_t>(y) * image.width + x];
            if (allowed(c)) continue;
            // `count++` tests the old count, so the position is kept for the first fault alone.
            // The scan goes row by row, which makes that the topmost one and, within its row, the
            // leftmost.
            if (count++ == 0) firstX = x, firstY = y, firstColour = c;
        }
    // However many pixels break the rule, one call adds at most one error.
    if (count == 0) return;
    report.error(path, 0,
                 "pixel (" + std::to_string(firstX) + ", " + std::to_string(firstY) +
                     ") has colour " + std::to_string(firstColour) + "; " + rule + " (" +
                     std::to_string(count) + (count == 1 ? " pixel" : " pixels") + " at fault)");
}

// Warns when the PNG shows entries 0..count-1 in other colours than
// `levels` (6-bit DAC levels, three per entry) will on screen.
void comparePalette(const IndexedImage& image, const std::string& path, const uint8_t* levels,
                    int count, const std::string& paletteName, Report& report) {
    // The loop below indexes the palette up to count - 1, so a shorter one has to leave here.
    // Entries beyond `count` are not compared.
    if (static_cast<int>(image.palette.size()) < count) {
        report.warning(path, 0,
                       "its palette has " + std::to_string(image.palette.size()) +
                           " entries; give it the " + std::to_string(count) + " of " + paletteName +
                           " so that it looks as it will on screen");
        return;
    }
    int mismatches = 0, first = -1;
    for (int i = 0; i < count; ++i) {
        // The PNG holds 8-bit components and `levels` 6-bit ones, so each level is widened before
        // the comparison. Entry 5's green, for example, is levels[16].
        for (int k = 0; k < 3; ++k)
            if (image.palette[i][k] != eightBitLevel(levels[3 * i + k])) {
                if (first < 0) first = i;
                ++mismatches;
                // An entry counts once, even if two or three of its components differ.
                break;
            }
    }
    if (mismatches == 0) return;
    report.warning(path, 0,
                   "its palette differs from " + paletteName + " in " + std::to_string(mismatches) +
                       " entries (first: " + std::to_string(first) +
                       "); the program shows the picture in " + paletteName);
}

// The strip colour scheme: 14 lines of three 6-bit levels. Only used to
// compare the strips' PNG palettes; without a readable scheme the
// comparison is skipped.
std::optional<std::vector<uint8_t>> readStripColours(const Sources& sources) {
    // Its faults are vlt's to report, which reads it for the photos.
    Report ignored;
    const std::optional<Bytes> bytes = readSource(sources, "strip_colours.txt", ignored);
    if (!bytes) return std::nullopt;
    std::istringstream in(std::string(bytes->begin(), bytes->end()));
    std::vector<uint8_t> levels;
    std::string line;
    while (std::getline(in, line)) {
        // Only an empty line or one with # in its first column is skipped. A line of blanks fails
        // the extraction below and gives up the whole scheme.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int r, g, b;
        if (!(fields >> r >> g >> b)) return std::nullopt;
        for (int v : {r, g, b}) {
            // The range is checked before the cast, which would otherwise turn 256 into a valid 0.
            if (v < 0 || v > 63) return std::nullopt;
            levels.push_back(static_cast<uint8_t>(v));
        }
    }
    // Exactly 42 levels must come out, because packStrip has comparePalette read 14 entries of
    // three without a further check.
    if (levels.size() != 14 * 3) return std::nullopt;
    return levels;
}

// The number of pixels is checked along with the two sides, since checkColours and toPlanes index
// `pixels` by width and height alone.
bool sizeFits(const IndexedImage& image, const std::string& path, int width, int height,
              Report& report) {
    if (image.width == width && image.height == height &&
        image.pixels.size() == static_cast<size_t>(width) * height)
        return true;
    report.error(path, 0,
                 "is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                     ", need " + std::to_string(width) + "x" + std::to_string(height));
    return false;
}

// An empty result has already been reported, whether the file could not be read or has the wrong
// size, so the caller only has to choose a substitute.
std::optional<IndexedImage> loadPicture(const Sources& sources, std::string_view relative,
                                        int width, int height, Report& report) {
    auto image = readIndexedPng(sources, relative, report);
    if (!image) return std::nullopt;
    const std::string path = sources.path(relative);
    if (!sizeFits(*image, path, width, height, report)) return std::nullopt;
    return image;
}

bool menuColour(uint8_t c) {
    return c <= 3 || (c >= 8 && c <= 15);
}
bool panelColour(uint8_t c) {
    return c <= 3;
}
bool blackOnly(uint8_t c) {
    return c == 0;
}
// Narrower than menuColour at the upper end: 8, 14 and 15 pass there and fail here.
bool bannerColour(uint8_t c) {
    return c <= 3 || (c >= 9 && c <= 13);
}
bool stripColour(uint8_t c) {
    return c >= 1 && c <= 13;
}

Bytes packStrip(const Sources& sources, std::string_view relative, int height, Report& report) {
    // Missing, it is colour 1 throughout: the lowest a strip may hold, so
    // that a set brought up without it still loads.
    Bytes strip(static_cast<size_t>(320) * height, 1);
    const auto image = loadPicture(sources, relative, 320, height, report);
    if (!image) return strip;
    const std::string path = sources.path(relative);
    // A wrong colour is reported, but the strip's pixels are still returned; only an unreadable or
    // wrongly sized picture is replaced by colour 1.
    checkColours(*image, path, {0, 0, 319, height - 1}, stripColour,
                 "the strips use colours 1..13 only, the photo's palette entries that stay "
                 "lit through the fades",
                 report);
    // The 14 lines stand for entries 0..13, so entry 0 is compared too, although no strip pixel
    // may use it.
    if (const auto scheme = readStripColours(sources))
        comparePalette(*image, path, scheme->data(), 14, "the strip colour scheme", report);
    // Strips stay at one byte per pixel; they do not go through toPlanes.
    return image->pixels;
}

} // namespace

std::optional<IndexedImage> readIndexedPng(const Sources& sources, std::string_view relative,
                                           Report& report) {
    const std::optional<Bytes> bytes = readSource(sources, relative, report);
    if (!bytes) return std::nullopt;
    IndexedImage image;
    std::string problem;
    if (!decodePng(*bytes, image, problem)) {
        report.error(sources.path(relative), 0, problem);
        return std::nullopt;
    }
    return image;
}

// Splits the picture into four bit planes stored one after another, plane 0 holding bit 0 of each
// colour. The width must be a multiple of 8, or the last pixels of a row would land in the next
// row's bytes.
Bytes toPlanes(const IndexedImage& image) {
    const int rowBytes = image.width / 8;
    const size_t planeSize = static_cast<size_t>(rowBytes) * image.height;
    Bytes planes(4 * planeSize, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t c = image.pixels[static_cast<size_t>(y) * image.width + x];
            const size_t offset = static_cast<size_t>(y) * rowBytes + x / 8;
            // The leftmost pixel of a byte is its highest bit. Colour 10 at x 11, y 0 gives offset
            // 1 and bit 0x10, set in planes 1 and 3. Bits above the fourth are dropped, so colours
            // must be checked to be 0..15 beforehand.
            const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
            for (int k = 0; k < 4; ++k)
                if (c & (1 << k)) planes[k * planeSize + offset] |= bit;
        }
    return planes;
}

bool checkMenuBackground(const IndexedImage& image, const std::string& path,
                         const std::array<uint8_t, limits::Palette>& palette, Report& report) {
    constexpr int Width = 640, Height = 479;
    if (!sizeFits(image, path, Width, Height, report)) return false;
    // The report may already hold errors from other pieces, so success means that none were added
    // here. Comparing counts also lets every check run, and the artist sees all broken rules at
    // once.
    const int before = report.errorCount();
    checkColours(image, path, {0, 0, Width - 1, Height - 1}, menuColour,
                 "the menu background uses colours 0..3 and 8..15 only; 4..7 belong to the "
                 "labels",
                 report);
    // Stricter than the check above: colour 9 passes there but fails inside the block, while
    // colour 5 inside it is reported by both.
    checkColours(
        image, path,
        {data::LabelBlockLeft, data::LabelBlockTop, data::LabelBlockRight, data::LabelBlockBottom},
        panelColour,
        "inside the label block (x 16..343, y 49..373) only colours 0..3 may be used, "
        "or the labels and the highlight bar do not show",
        report);
    // These are the last two of the 479 rows, counted from 0.
    checkColours(image, path, {0, 477, Width - 1, 478}, blackOnly,
                 "rows 477 and 478 are never shown and must be colour 0", report);
    comparePalette(image, path, palette.data(), 16, "the menu palette", report);
    return report.errorCount() == before;
}

bool checkTextBanner(const IndexedImage& image, const std::string& path,
                     const std::array<uint8_t, limits::Palette>& palette, Report& report) {
    constexpr int Width = 640, Height = 145;
    if (!sizeFits(image, path, Width, Height, report)) return false;
    const int before = report.errorCount();
    checkColours(image, path, {0, 0, Width - 1, Height - 1}, bannerColour,
                 "the text banner uses colours 0..3 and 9..13 only; 6, 8 and 14 belong to the "
                 "emblem and the text",
                 report);
    comparePalette(image, path, palette.data(), 16, "the text palette", report);
    return report.errorCount() == before;
}

Bytes packMenuBackground(const Sources& sources, Report& report,
                         const std::array<uint8_t, limits::Palette>& palette) {
    const auto image = readIndexedPng(sources, "art/menu_background.png", report);
    // A refused picture becomes colour 0 throughout, at full size, because copyInto in
    // installDataSet aborts on any other length. The reason is in the report by then.
    if (!image ||
        !checkMenuBackground(*image, sources.path("art/menu_background.png"), palette, report))
        return Bytes(4 * data::MenuPlaneSize, 0);
    return toPlanes(*image);
}

Bytes packTextBanner(const Sources& sources, Report& report,
                     const std::array<uint8_t, limits::Palette>& palette) {
    const auto image = readIndexedPng(sources, "art/text_banner.png", report);
    // The same substitute as for the menu background: four zeroed planes of the exact size.
    if (!image || !checkTextBanner(*image, sources.path("art/text_banner.png"), palette, report))
        return Bytes(4 * data::BannerPlaneSize, 0);
    return toPlanes(*image);
}

Bytes packCaptionBackground(const Sources& sources, Report& report) {
    // 320 x 30 pixels, so 9600 bytes, whether they come from the picture or from the substitute.
    return packStrip(sources, "art/caption_background.png", 30, report);
}

Bytes packBottomStrip(const Sources& sources, Report& report) {
    // 320 x 10 pixels, so 3200 bytes, under the same colour rule as the caption background.
    return packStrip(sources, "art/bottom_strip.png", 10, report);
}

} // namespace dataset
