// The text page reader: shows one of the built-in texts 25 lines a page in
// plane 3 of the sixteen-colour screen, with the key-help banner below and
// the emblem turning behind the text while it waits for a key.
#include "dataset/data.h"
#include "platform/bios.h"
#include "platform/vga.h"
#include "platform/vga_ports.h"
#include "shell/shell.h"
#include "textpages/textpages.h"

uint16_t textStartOffset = 0;
const uint8_t* textPageBlock = data::TextPageBlock;

namespace {

// The reader's own variables, set afresh at every entry.
uint16_t textStart;
uint16_t streamPos;
uint16_t pageLine;
uint16_t column;

constexpr uint8_t EndOfLine = 0xFF;
constexpr uint8_t EndOfText = 0x00;
constexpr int LinesPerPage = 25;
constexpr int Columns = ScreenRowBytes;
constexpr uint16_t TextAreaOffset = 5 * ScreenRowBytes; // row 5, column 0
constexpr uint16_t LineStride = GlyphRowStride;
constexpr uint16_t BannerOffset = 335 * ScreenRowBytes;     // screen row 335
constexpr uint16_t TextAreaBytes = BannerOffset;            // rows 0..334 of one plane
constexpr uint16_t BannerShownBytes = 144 * ScreenRowBytes; // banner rows 0..143

// One pass per retrace: an emblem frame, then a look at the keyboard. Keys
// stay queued while a page is drawn and are served here in order. Returns
// true on Esc, false on Down when `downTurnsPage`.
bool waitForKey(bool downTurnsPage) {
    for (;;) {
        waitRetrace();
        animateEmblemFrame();
        if (!bios::keyWaiting()) continue;
        const uint8_t scan = bios::scanCode(bios::takeKey());
        if (scan == bios::scan::Esc) return true;
        if (scan == bios::scan::Down && downTurnsPage) return false;
    }
}

void drawCharacter(uint8_t code) {
    // A line longer than the screen would run into the next line's cells:
    // nothing is drawn past the last column, the rest of the line is skipped.
    if (column >= Columns) return;
    vga::setMapMask(0x08);
    const int glyph = (code >= 0x20 && code <= 0x7A) ? code - 0x20 : 0;
    drawGlyph(glyph, static_cast<uint16_t>(TextAreaOffset + LineStride * pageLine + column));
}

} // namespace

void loadTextPages() {
    textStartOffset = 0;
    textPageBlock = data::TextPageBlock;
    loadEmblem();
}

void drawTextBanner() {
    for (int plane = 0; plane < 4; ++plane) {
        vga::setMapMask(static_cast<uint8_t>(1 << plane));
        vga::copyBytes(BannerOffset, data::TextBanner + plane * data::BannerPlaneSize,
                       BannerShownBytes);
    }
}

void runTextPageReader() {
    textStart = textStartOffset;
    streamPos = 0;
    column = 0;
    pageLine = 0;
    for (;;) {
        const uint8_t b = textPageBlock[static_cast<uint16_t>(textStart + streamPos)];
        if (b == EndOfText) {
            waitForKey(false);
            return;
        }
        if (b != EndOfLine) {
            drawCharacter(b);
            ++streamPos;
            ++column;
            continue;
        }
        ++streamPos;
        column = 0;
        if (++pageLine < LinesPerPage) continue;
        if (waitForKey(true)) return;
        pageLine = 0;
        vga::setMapMask(0x08);
        vga::fillBytes(0, 0, TextAreaBytes);
    }
}
