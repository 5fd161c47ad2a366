// Glyphs are stored whole into one plane: a cell is replaced, never merged,
// so text needs a plane of its own and the picture keeps its other bits.
#include "dataset/data.h"
#include "platform/vga.h"
#include "shell/shell.h"

void drawGlyph(int glyphIndex, uint16_t videoOffset) {
    const uint8_t* glyph = &data::GlyphFont[data::GlyphHeight * glyphIndex];
    for (int r = 0; r < data::GlyphHeight; ++r)
        vga::writeByte(static_cast<uint16_t>(videoOffset + ScreenRowBytes * r), glyph[r]);
}

void drawGlyphInverted(int glyphIndex, uint16_t videoOffset) {
    const uint8_t* glyph = &data::GlyphFont[data::GlyphHeight * glyphIndex];
    for (int r = 0; r < data::GlyphHeight; ++r)
        vga::writeByte(static_cast<uint16_t>(videoOffset + ScreenRowBytes * r),
                       static_cast<uint8_t>(glyph[r] ^ 0xFF));
}
