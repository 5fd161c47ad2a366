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

ScreenGeometry Vga::geometry() const {
    ScreenGeometry g{};
    const uint8_t mode = attr_[0x10];
    int perRow = (crtc_[0x09] & 0x1F) + 1;
    if (crtc_[0x09] & 0x80) perRow *= 2; // double scanning
    g.scanLinesPerRow = perRow;
    const int chars = timing_.displayChars;
    const int lines = timing_.displayLines;
    if (!(mode & 0x01)) {
        g.layout = ScreenLayout::Text;
        g.width = chars * timing_.dotsPerChar;
        g.height = lines;
    } else if (mode & 0x40) {
        g.layout = (crtc_[0x14] & 0x40) ? ScreenLayout::Chained256 : ScreenLayout::Unchained256;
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
    return !(attr_[0x10] & 0x01) && (frame >> 3) != shownBlinkPhase_;
}

void Vga::scanout(Picture& picture, uint64_t frame) {
    const ScreenGeometry g = geometry();
    picture.width = g.width;
    picture.height = g.height;
    clearTouched();
    shownBlinkPhase_ = frame >> 3;
    uint32_t* const pixels = picture.pixels;
    const size_t count = static_cast<size_t>(g.width) * g.height;

    // Screen off, or the sequencer held in reset: no video reaches the DAC.
    if ((seq_[0x01] & 0x20) || (seq_[0x00] & 0x03) != 0x03) {
        std::fill(pixels, pixels + count, 0u);
        return;
    }
    // Palette address source clear: the attribute controller shows the border colour only.
    if (!(attrIndex_ & 0x20)) {
        std::fill(pixels, pixels + count, toRgb(dac_[attr_[0x11] & pelMask_]));
        return;
    }

    const uint8_t mode = attr_[0x10];
    const uint8_t planeEnable = attr_[0x12] & 0x0F;
    const uint8_t colourSelect = attr_[0x14];
    uint32_t colours16[16];
    for (int c = 0; c < 16; ++c) {
        const uint8_t p = attr_[c & planeEnable];
        int index = (mode & 0x80) ? (p & 0x0F) | (colourSelect & 0x03) << 4 : p & 0x3F;
        index |= (colourSelect & 0x0C) << 4;
        colours16[c] = toRgb(dac_[index & pelMask_]);
    }

    // Address generation: doubleword, byte or word mode; a row is twice the Offset register on.
    const bool doubleword = crtc_[0x14] & 0x40;
    const bool byteMode = crtc_[0x17] & 0x40;
    const int wordWrapBit = (crtc_[0x17] & 0x20) ? 15 : 13;
    auto address = [&](uint32_t counter) -> uint16_t {
        if (doubleword) return static_cast<uint16_t>(counter << 2);
        if (byteMode) return static_cast<uint16_t>(counter);
        return static_cast<uint16_t>(counter << 1 | ((counter >> wordWrapBit) & 1));
    };
    const uint32_t rowAdvance = 2u * crtc_[0x13];
    const int lineCompare = crtc_[0x18] | (crtc_[0x07] & 0x10) << 4 | (crtc_[0x09] & 0x40) << 3;
    const int perRow = g.scanLinesPerRow;
    // The counter at the start of scan line s: below the line compare the
    // picture restarts at address 0 (the split screen).
    auto rowCounter = [&](int line, int* lineInRow) -> uint32_t {
        uint32_t base = latchedStart_;
        if (line > lineCompare) {
            line -= lineCompare + 1;
            base = 0;
        }
        *lineInRow = line % perRow;
        return base + static_cast<uint32_t>(line / perRow) * rowAdvance;
    };

    uint16_t addresses[256];
    const int chars = std::min(timing_.displayChars, 256);

    if (g.layout == ScreenLayout::Text) {
        const int dots = timing_.dotsPerChar;
        const int columns = std::min(chars, g.width / dots);
        const uint8_t fontSelect = seq_[0x03];
        const uint16_t mapA = FontMapOffset[((fontSelect >> 2) & 3) | ((fontSelect >> 3) & 4)];
        const uint16_t mapB = FontMapOffset[(fontSelect & 3) | ((fontSelect >> 2) & 4)];
        const bool blinkEnabled = mode & 0x08;
        const bool lineGraphics = mode & 0x04;
        const bool blinkShown = ((frame >> 4) & 1) == 0;
        const bool cursorShown = !(crtc_[0x0A] & 0x20) && ((frame >> 3) & 1) == 0;
        const uint32_t cursorAt = static_cast<uint32_t>(crtc_[0x0E] << 8 | crtc_[0x0F]);
        const int cursorFirst = crtc_[0x0A] & 0x1F;
        const int cursorLast = crtc_[0x0B] & 0x1F;
        const int scanShift = (crtc_[0x09] & 0x80) ? 1 : 0;
        const int underlineRow = crtc_[0x14] & 0x1F;
        for (int y = 0; y < g.height; ++y) {
            int lineInRow;
            const uint32_t counter = rowCounter(y, &lineInRow);
            const int glyphLine = lineInRow >> scanShift;
            uint32_t* out = pixels + static_cast<size_t>(y) * g.width;
            for (int c = 0; c < columns; ++c) {
                const uint16_t a = address(counter + c);
                const uint8_t ch = planes_[0][a];
                const uint8_t at = planes_[1][a];
                uint8_t fg = at & 0x0F;
                uint8_t bg = at >> 4;
                uint8_t glyph = planes_[2][static_cast<uint16_t>(((at & 0x08) ? mapA : mapB) +
                                                                 ch * 32 + glyphLine)];
                if (blinkEnabled) {
                    bg &= 0x07;
                    if ((at & 0x80) && !blinkShown) glyph = 0;
                }
                // Blue on black underlines when the underline row lies inside the cell
                // (the colour modes put it below, so it never shows there).
                bool wholeRow = glyphLine == underlineRow && (at & 0x77) == 0x01;
                wholeRow = wholeRow || (cursorShown && counter + c == cursorAt &&
                                        glyphLine >= cursorFirst && glyphLine <= cursorLast);
                if (wholeRow) glyph = 0xFF;
                const uint32_t fore = colours16[fg];
                const uint32_t back = colours16[bg];
                for (int b = 0; b < 8; ++b)
                    out[b] = (glyph & (0x80 >> b)) ? fore : back;
                if (dots == 9) {
                    // Line-drawing characters carry their last column into the ninth.
                    const bool extend = lineGraphics && ch >= 0xC0 && ch <= 0xDF;
                    out[8] = (extend && (glyph & 0x01)) || wholeRow ? fore : back;
                }
                out += dots;
            }
            std::fill(out, pixels + static_cast<size_t>(y + 1) * g.width, colours16[0]);
        }
        return;
    }

    if (g.layout == ScreenLayout::Planar16) {
        PixelPair pairs[256];
        for (int v = 0; v < 256; ++v)
            pairs[v] = {colours16[v & 0x0F], colours16[v >> 4]};
        const int columns = std::min(chars, g.width / 8);
        const uint8_t* p0 = planes_[0];
        const uint8_t* p1 = planes_[1];
        const uint8_t* p2 = planes_[2];
        const uint8_t* p3 = planes_[3];
        for (int y = 0; y < g.height; ++y) {
            int lineInRow;
            const uint32_t counter = rowCounter(y * perRow, &lineInRow);
            // Byte mode without a wrap in the row: the common case reads straight along.
            const bool straight =
                byteMode && !doubleword && (counter & 0xFFFF) + columns <= 0x10000;
            if (!straight)
                for (int c = 0; c < columns; ++c)
                    addresses[c] = address(counter + c);
            const uint16_t first = static_cast<uint16_t>(counter);
            uint32_t* out = pixels + static_cast<size_t>(y) * g.width;
            for (int c = 0; c < columns; ++c) {
                const uint32_t a = straight ? first + static_cast<uint32_t>(c) : addresses[c];
                const uint32_t w = Spread.bits[0][p0[a]] | Spread.bits[1][p1[a]] |
                                   Spread.bits[2][p2[a]] | Spread.bits[3][p3[a]];
                std::memcpy(out + 0, &pairs[w & 0xFF], sizeof(PixelPair));
                std::memcpy(out + 2, &pairs[(w >> 8) & 0xFF], sizeof(PixelPair));
                std::memcpy(out + 4, &pairs[(w >> 16) & 0xFF], sizeof(PixelPair));
                std::memcpy(out + 6, &pairs[w >> 24], sizeof(PixelPair));
                out += 8;
            }
        }
        return;
    }

    // 256 colours: each character clock gives one byte of each plane, four pixels.
    uint32_t colours256[256];
    for (int v = 0; v < 256; ++v) {
        const int index =
            (attr_[(v >> 4) & planeEnable] & 0x0F) << 4 | (attr_[v & planeEnable] & 0x0F);
        colours256[v] = toRgb(dac_[index & pelMask_]);
    }
    const int columns = std::min(chars, g.width / 4);
    for (int y = 0; y < g.height; ++y) {
        int lineInRow;
        const uint32_t counter = rowCounter(y * perRow, &lineInRow);
        const bool straight = byteMode && !doubleword && (counter & 0xFFFF) + columns <= 0x10000;
        if (!straight)
            for (int c = 0; c < columns; ++c)
                addresses[c] = address(counter + c);
        const uint16_t first = static_cast<uint16_t>(counter);
        uint32_t* out = pixels + static_cast<size_t>(y) * g.width;
        for (int c = 0; c < columns; ++c) {
            const uint32_t a = straight ? first + static_cast<uint32_t>(c) : addresses[c];
            out[0] = colours256[planes_[0][a]];
            out[1] = colours256[planes_[1][a]];
            out[2] = colours256[planes_[2][a]];
            out[3] = colours256[planes_[3][a]];
            out += 4;
        }
    }
}

} // namespace platform
