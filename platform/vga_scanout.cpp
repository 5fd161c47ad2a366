// Scanout: what a monitor would show, decided from the registers at this
// moment (text or graphics, 16 or 256 colours, addressing, scan lines per
// row, display end, offset, latched start address, screen off, attribute
// palette and DAC), never from a remembered mode number.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/machine.h"
#include "platform/vga_model.h"

namespace platform {

namespace {

constexpr uint32_t toRgb(const uint8_t* dac) {
    auto level = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
    return level(dac[0]) << 16 | level(dac[1]) << 8 | level(dac[2]);
}

// For one plane byte of a 16-colour row: its eight pixels' bits placed so
// that byte j of the result holds pixels 2j (low nibble) and 2j + 1 (high
// nibble) at bit position `plane`. ORing the four planes gives four pixel
// pairs ready for a pair lookup.
struct PlaneSpread {
    uint32_t bits[4][256];
    constexpr PlaneSpread() : bits{} {
        for (int k = 0; k < 4; ++k)
            for (int v = 0; v < 256; ++v) {
                uint32_t w = 0;
                for (int j = 0; j < 4; ++j) {
                    w |= static_cast<uint32_t>((v >> (7 - 2 * j)) & 1) << (8 * j + k);
                    w |= static_cast<uint32_t>((v >> (6 - 2 * j)) & 1) << (8 * j + 4 + k);
                }
                bits[k][v] = w;
            }
    }
};
constexpr PlaneSpread Spread;

struct PixelPair {
    uint32_t first;
    uint32_t second;
};

// Character map offsets in plane 2, by the number the Character Map Select register gives.
constexpr uint16_t FontMapOffset[8] = {0x0000, 0x4000, 0x8000, 0xC000,
                                       0x2000, 0x6000, 0xA000, 0xE000};

} // namespace

// What every layout needs of the registers for one scanout: the sixteen
// attribute colours through the DAC, and the CRT Controller's address
// generation (doubleword, byte or word mode; a row advances by twice the
// Offset register; below the line compare the picture restarts at 0).
struct Vga::ScanSetup {
    ScreenGeometry g;
    uint32_t* pixels;
    int chars; // character clocks per displayed line, at most 256
    uint32_t colours16[16];
    bool doubleword;
    bool byteMode;
    int wordWrapBit;
    uint32_t rowAdvance;
    int lineCompare;
    uint32_t start;

    uint16_t address(uint32_t counter) const {
        if (doubleword) return static_cast<uint16_t>(counter << 2);
        if (byteMode) return static_cast<uint16_t>(counter);
        return static_cast<uint16_t>(counter << 1 | ((counter >> wordWrapBit) & 1));
    }
    // The counter at the start of scan line `line`, and the line within its row.
    uint32_t rowCounter(int line, int* lineInRow) const {
        uint32_t base = start;
        if (line > lineCompare) {
            line -= lineCompare + 1;
            base = 0;
        }
        *lineInRow = line % g.scanLinesPerRow;
        return base + static_cast<uint32_t>(line / g.scanLinesPerRow) * rowAdvance;
    }
    // Byte mode without a wrap in the row: the common case reads straight along.
    bool straight(uint32_t counter, int columns) const {
        return byteMode && !doubleword && (counter & 0xFFFF) + columns <= 0x10000;
    }

    // The plane address of each character clock of a graphics line.
    struct LineAddresses {
        bool straight;
        uint16_t first;
        const uint16_t* table;
        uint32_t operator[](int c) const {
            return straight ? first + static_cast<uint32_t>(c) : table[c];
        }
    };
    // Line y's first `columns` addresses; `table` holds them where the line
    // does not read straight along.
    LineAddresses line(int y, int columns, uint16_t* table) const {
        int lineInRow;
        const uint32_t counter = rowCounter(y * g.scanLinesPerRow, &lineInRow);
        const bool along = straight(counter, columns);
        if (!along)
            for (int c = 0; c < columns; ++c)
                table[c] = address(counter + static_cast<uint32_t>(c));
        return {along, static_cast<uint16_t>(counter), table};
    }
};

ScreenGeometry Vga::geometry() const {
    ScreenGeometry g{};
    int perRow = crtc_.maximumScanLine() + 1;
    if (crtc_.scanDoubling()) perRow *= 2;
    g.scanLinesPerRow = perRow;
    const int chars = timing_.displayChars;
    const int lines = timing_.displayLines;
    if (!attr_.graphics()) {
        g.layout = ScreenLayout::Text;
        g.width = chars * timing_.dotsPerChar;
        g.height = lines;
    } else if (attr_.eightBitColour()) {
        g.layout =
            crtc_.doubleWordAddressing() ? ScreenLayout::Chained256 : ScreenLayout::Unchained256;
        g.width = chars * 4;
        g.height = lines / perRow;
    } else {
        g.layout = ScreenLayout::Planar16;
        g.width = chars * 8;
        g.height = lines / perRow;
    }
    g.width = std::clamp(g.width, 1, Picture::MaxWidth);
    g.height = std::clamp(g.height, 1, Picture::MaxHeight);
    return g;
}

bool Vga::pictureChanged(uint64_t frame) const {
    if (touched_) return true;
    return !attr_.graphics() && (frame >> 3) != shownBlinkPhase_;
}

inline uint32_t Vga::dacColour(int index) const {
    return toRgb(dac_.entries[index & dac_.pelMask]);
}

void Vga::scanout(Picture& picture, uint64_t frame) {
    ScanSetup s{};
    s.g = geometry();
    picture.width = s.g.width;
    picture.height = s.g.height;
    clearTouched();
    shownBlinkPhase_ = frame >> 3;
    s.pixels = picture.pixels;
    const size_t count = static_cast<size_t>(s.g.width) * s.g.height;

    // Screen off, or the sequencer held in reset: no video reaches the DAC.
    if (seq_.screenDisabled() || !seq_.running()) {
        std::fill(s.pixels, s.pixels + count, 0u);
        return;
    }
    // Palette address source clear: the attribute controller shows the border colour only.
    if (!attr_.paletteInUse()) {
        std::fill(s.pixels, s.pixels + count, dacColour(attr_.overscanColour()));
        return;
    }

    const uint8_t planeEnable = attr_.colourPlaneEnable();
    for (int c = 0; c < 16; ++c) {
        const uint8_t p = attr_.palette(c & planeEnable);
        int index = attr_.paletteBits54Select()
                        ? (p & vgareg::Attributes::PaletteLowBits) | attr_.colourSelect54() << 4
                        : p & vgareg::Attributes::PaletteBits;
        index |= attr_.colourSelect76() << 6;
        s.colours16[c] = dacColour(index);
    }
    s.chars = std::min(timing_.displayChars, 256);
    s.doubleword = crtc_.doubleWordAddressing();
    s.byteMode = crtc_.byteMode();
    s.wordWrapBit = crtc_.addressWrapBit();
    s.rowAdvance = 2u * static_cast<uint32_t>(crtc_.offset());
    s.lineCompare = crtc_.lineCompare();
    s.start = latchedStart_;

    switch (s.g.layout) {
    case ScreenLayout::Text:
        scanoutText(s, frame);
        return;
    case ScreenLayout::Planar16:
        scanoutPlanar16(s);
        return;
    case ScreenLayout::Chained256:
    case ScreenLayout::Unchained256:
        scanout256(s);
        return;
    }
}

// Character and attribute from planes 0 and 1, the glyph from plane 2,
// with blink, underline and cursor.
void Vga::scanoutText(const ScanSetup& s, uint64_t frame) const {
    const ScreenGeometry& g = s.g;
    const int dots = timing_.dotsPerChar;
    const int columns = std::min(s.chars, g.width / dots);
    const uint16_t mapA = FontMapOffset[seq_.characterSetA()];
    const uint16_t mapB = FontMapOffset[seq_.characterSetB()];
    const bool blinkEnabled = attr_.blinkEnabled();
    const bool lineGraphics = attr_.lineGraphics();
    const bool blinkShown = ((frame >> 4) & 1) == 0;
    const bool cursorShown = !crtc_.cursorDisabled() && ((frame >> 3) & 1) == 0;
    const uint32_t cursorAt = crtc_.cursorLocation();
    const int cursorFirst = crtc_.cursorScanLineStart();
    const int cursorLast = crtc_.cursorScanLineEnd();
    const int scanShift = crtc_.scanDoubling() ? 1 : 0;
    const int underlineRow = crtc_.underlineLocation();
    for (int y = 0; y < g.height; ++y) {
        int lineInRow;
        const uint32_t counter = s.rowCounter(y, &lineInRow);
        const int glyphLine = lineInRow >> scanShift;
        uint32_t* out = s.pixels + static_cast<size_t>(y) * g.width;
        for (int c = 0; c < columns; ++c) {
            const uint16_t a = s.address(counter + c);
            const uint8_t ch = planes_[0][a];
            const vgareg::TextAttribute at{planes_[1][a]};
            const uint8_t fg = at.foreground();
            uint8_t bg = at.background();
            uint8_t glyph = planes_[2][static_cast<uint16_t>((at.characterSetA() ? mapA : mapB) +
                                                             ch * 32 + glyphLine)];
            if (blinkEnabled) {
                bg = at.blinkingBackground();
                if (at.blinks() && !blinkShown) glyph = 0;
            }
            // Blue on black underlines when the underline row lies inside the cell
            // (the colour modes put it below, so it never shows there).
            bool wholeRow = glyphLine == underlineRow && at.underlined();
            wholeRow = wholeRow || (cursorShown && counter + c == cursorAt &&
                                    glyphLine >= cursorFirst && glyphLine <= cursorLast);
            if (wholeRow) glyph = 0xFF;
            const uint32_t fore = s.colours16[fg];
            const uint32_t back = s.colours16[bg];
            for (int b = 0; b < 8; ++b)
                out[b] = (glyph & (0x80 >> b)) ? fore : back;
            if (dots == 9) {
                // Line-drawing characters carry their last column into the ninth.
                const bool extend = lineGraphics && ch >= 0xC0 && ch <= 0xDF;
                out[8] = (extend && (glyph & 0x01)) || wholeRow ? fore : back;
            }
            out += dots;
        }
        std::fill(out, s.pixels + static_cast<size_t>(y + 1) * g.width, s.colours16[0]);
    }
}

// Sixteen colours: a pixel's four bits, one from each plane.
void Vga::scanoutPlanar16(const ScanSetup& s) const {
    const ScreenGeometry& g = s.g;
    PixelPair pairs[256];
    for (int v = 0; v < 256; ++v)
        pairs[v] = {s.colours16[v & 0x0F], s.colours16[v >> 4]};
    const int columns = std::min(s.chars, g.width / 8);
    const uint8_t* p0 = planes_[0];
    const uint8_t* p1 = planes_[1];
    const uint8_t* p2 = planes_[2];
    const uint8_t* p3 = planes_[3];
    uint16_t addresses[256];
    for (int y = 0; y < g.height; ++y) {
        const ScanSetup::LineAddresses at = s.line(y, columns, addresses);
        uint32_t* out = s.pixels + static_cast<size_t>(y) * g.width;
        for (int c = 0; c < columns; ++c) {
            const uint32_t a = at[c];
            const uint32_t w = Spread.bits[0][p0[a]] | Spread.bits[1][p1[a]] |
                               Spread.bits[2][p2[a]] | Spread.bits[3][p3[a]];
            std::memcpy(out + 0, &pairs[w & 0xFF], sizeof(PixelPair));
            std::memcpy(out + 2, &pairs[(w >> 8) & 0xFF], sizeof(PixelPair));
            std::memcpy(out + 4, &pairs[(w >> 16) & 0xFF], sizeof(PixelPair));
            std::memcpy(out + 6, &pairs[w >> 24], sizeof(PixelPair));
            out += 8;
        }
    }
}

// 256 colours, chained or not: each character clock gives one byte of each
// plane, four pixels, each byte two palette registers' worth of colour.
void Vga::scanout256(const ScanSetup& s) const {
    const ScreenGeometry& g = s.g;
    const uint8_t planeEnable = attr_.colourPlaneEnable();
    uint32_t colours256[256];
    for (int v = 0; v < 256; ++v) {
        constexpr uint8_t Low = vgareg::Attributes::PaletteLowBits;
        const int index = (attr_.palette((v >> 4) & planeEnable) & Low) << 4 |
                          (attr_.palette(v & planeEnable) & Low);
        colours256[v] = dacColour(index);
    }
    const int columns = std::min(s.chars, g.width / 4);
    const uint8_t* p0 = planes_[0];
    const uint8_t* p1 = planes_[1];
    const uint8_t* p2 = planes_[2];
    const uint8_t* p3 = planes_[3];
    uint16_t addresses[256];
    // A line read straight along from the same plane bytes as the line above
    // is the same picture: it is copied, not looked up again. A mosaic frame
    // is mostly such lines.
    int above = -1; // the plane address of the line above, when it read straight along
    auto sameAsAbove = [&](uint32_t a) {
        const auto b = static_cast<uint32_t>(above);
        const auto n = static_cast<size_t>(columns);
        return a == b ||
               (std::memcmp(p0 + a, p0 + b, n) == 0 && std::memcmp(p1 + a, p1 + b, n) == 0 &&
                std::memcmp(p2 + a, p2 + b, n) == 0 && std::memcmp(p3 + a, p3 + b, n) == 0);
    };
    for (int y = 0; y < g.height; ++y) {
        const ScanSetup::LineAddresses at = s.line(y, columns, addresses);
        uint32_t* out = s.pixels + static_cast<size_t>(y) * g.width;
        if (!at.straight) {
            above = -1;
        } else if (above >= 0 && sameAsAbove(at.first)) {
            std::memcpy(out, out - g.width, static_cast<size_t>(columns) * 4 * sizeof *out);
            continue;
        } else {
            above = at.first;
        }
        for (int c = 0; c < columns; ++c) {
            const uint32_t a = at[c];
            out[0] = colours256[p0[a]];
            out[1] = colours256[p1[a]];
            out[2] = colours256[p2[a]];
            out[3] = colours256[p3[a]];
            out += 4;
        }
    }
}

} // namespace platform
