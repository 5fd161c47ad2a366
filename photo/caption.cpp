// The caption strip above the photo and the key-help strip below it. Both are
// written into both pages outside the page flip, so they stand still while
// the photo area changes frame by frame.
#include "dataset/data.h"
#include "photo/photo.h"

namespace {
constexpr int StripWidth = 320;
constexpr int CaptionRows = 30;
constexpr int BottomRows = 10;
constexpr int LineLength = 38;
constexpr int GlyphWidth = 7;
constexpr int GlyphRows = 9;
constexpr int LineTopRow[2] = {6, 17};
constexpr int FirstGlyphColumn = 8;
constexpr int GlyphAdvance = 8;
constexpr uint16_t Page0 = 0;
constexpr uint16_t Page1 = PhotoScreenPageBytes;
} // namespace

uint8_t captionBlock[data::CaptionBlockSize];

void composeCaption(uint16_t index) {
    uint8_t* work = &captionBlock[data::CaptionWorkBufferOffset];
    const uint8_t* background = &captionBlock[data::CaptionBackgroundOffset];
    for (int i = 0; i < StripWidth * CaptionRows; ++i)
        work[i] = background[i];

    // Spaces are drawn like any other character; their glyph is empty.
    const uint8_t* s = &captionBlock[data::CaptionTableOffset + index * data::CaptionEntrySize];
    for (int line = 0; line < 2; ++line)
        for (int k = 0; k < LineLength; ++k, ++s)
            drawCaptionGlyph(&data::CaptionFont[(*s - 32) * data::CaptionGlyphSize],
                             work + LineTopRow[line] * StripWidth + FirstGlyphColumn +
                                 GlyphAdvance * k);
}

// Colour 0 is transparent: the backdrop shows inside and around each letter.
void drawCaptionGlyph(const uint8_t* glyph, uint8_t* destination) {
    for (int row = 0; row < GlyphRows; ++row, destination += StripWidth)
        for (int column = 0; column < GlyphWidth; ++column, ++glyph)
            if (*glyph != 0) destination[column] = *glyph;
}

void drawCaptionStrip(uint16_t index) {
    composeCaption(index);
    const uint8_t* work = &captionBlock[data::CaptionWorkBufferOffset];
    writeLinearToPage(work, CaptionRows, Page0);
    writeLinearToPage(work, CaptionRows, Page1);
}

void drawBottomStrip() {
    const uint8_t* strip = &captionBlock[data::BottomStripOffset];
    writeLinearToPage(strip, BottomRows, Page0 + BottomStripPageOffset);
    writeLinearToPage(strip, BottomRows, Page1 + BottomStripPageOffset);
}
