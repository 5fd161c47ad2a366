// The program's data set: every picture, font, palette, table, caption and
// text the program shows, in the sizes and layouts the program relies on.
// These are the program's data segment: the loader fills them before the
// program is loaded, from the data chunk of the report or with the built-in
// set (dataset/builtin.h, packed from the editable sources in data/); the
// program only reads them. The small fixed tables are in dataset/tables.h.
#pragma once
#include <cstdint>

#include "dataset/photo_record.h"

namespace data {

constexpr int Palette16Size = 48;

extern uint8_t MenuPalette[Palette16Size];
extern uint8_t TextPalette[Palette16Size];

// 91 glyphs of 8x13 for the codes 32..122, 13 bytes each, bit 7 leftmost.
constexpr int GlyphCount = 91;
constexpr int GlyphHeight = 13;
extern uint8_t GlyphFont[GlyphCount * GlyphHeight];

// 91 colour glyphs of 7x9 (63 bytes each): 0 transparent, 13 ink.
constexpr int CaptionGlyphSize = 63;
extern uint8_t CaptionFont[GlyphCount * CaptionGlyphSize];

// 25 rows of 41 characters, padded with spaces, no terminator.
constexpr int MenuRows = 25;
constexpr int MenuColumns = 41;
extern uint8_t MenuLabelTable[MenuRows][MenuColumns];

// Where the menu letters its labels on the background: the label block of
// MenuColumns characters of 8 pixels and MenuRows rows of GlyphHeight lines.
constexpr int LabelBlockLeft = 16;
constexpr int LabelBlockTop = 49;
constexpr int LabelBlockRight = LabelBlockLeft + 8 * MenuColumns - 1;        // 343
constexpr int LabelBlockBottom = LabelBlockTop + GlyphHeight * MenuRows - 1; // 373

// What Enter on a menu row opens; the stored data set names the same kinds.
enum class RowKind : uint8_t { Nothing = 0, SlideShow = 1, Text = 2 };

// What Enter on each menu row opens: a slide show of the list at `value` in
// PhotoLists, the text at `value` in TextPageBlock, or nothing.
struct MenuAction {
    RowKind kind;
    uint16_t value;
};
extern MenuAction MenuActionTable[MenuRows];

// The row under the highlight when the menu first opens (0..MenuRows-1).
extern uint16_t MenuStartRow;

// The photo lists back to back, 1-based photo numbers, each list ending in
// 0xFF; zero behind the last list.
constexpr int PhotoListCapacity = 2048;
extern uint8_t PhotoLists[PhotoListCapacity];

// MenuBackground: 640x479, four planes of 38,320 bytes (479 rows of 80).
constexpr int MenuPlaneSize = 38320;
extern uint8_t MenuBackground[4][MenuPlaneSize];

// TextBanner: 640x145, planes 0..3 one behind the other, 11,600 bytes each.
constexpr int BannerPlaneSize = 11600;
extern uint8_t TextBanner[4 * BannerPlaneSize];

// The texts back to back, 0xFF ending a line and 0x00 a text; the bytes
// behind the last text belong to no text and are zero.
constexpr int TextPageBlockSize = 11808;
extern uint8_t TextPageBlock[TextPageBlockSize];

// The caption block: CaptionTable, bottomStrip and captionBackground as
// built, then captionWorkBuffer and 4 bytes of loop scratch, zero at load.
constexpr int CaptionBlockSize = 27952;
constexpr int CaptionTableOffset = 0;          // 73 x 76 bytes
constexpr int BottomStripOffset = 5548;        // 320 x 10
constexpr int CaptionBackgroundOffset = 8748;  // 320 x 30
constexpr int CaptionWorkBufferOffset = 18348; // 320 x 30
constexpr int CaptionEntrySize = 76;
constexpr int CaptionCount = 73;
extern uint8_t CaptionBlockImage[CaptionBlockSize]; // the block as loaded

// The other blocks of the program image, and the size of all its data
// blocks together, as the DOS loader places them.
constexpr int VariableBlockSize = 10064; // shared variables and the small tables
constexpr int MusicTextsSize = 63;       // the music's load-error texts and file name
constexpr int EmblemBlockSize = 1424;
constexpr int PhotoBufferSize = PhotoPixelBytes;
constexpr int MosaicBufferSize = PhotoPixelBytes;
constexpr uint32_t ImageDataBytes = VariableBlockSize + TextPageBlockSize + 4 * MenuPlaneSize +
                                    4 * BannerPlaneSize + CaptionBlockSize + MusicTextsSize +
                                    EmblemBlockSize + PhotoBufferSize + MosaicBufferSize;

// Console texts for DOS print string, each ending in "$", code page 437;
// zero behind the "$".
constexpr int StartBannerRoom = 1024;
constexpr int ExitScreenRoom = 2048;
extern uint8_t StartBannerText[StartBannerRoom];
extern uint8_t ExitScreenText[ExitScreenRoom];

// The music start-up's own messages, the same whatever the report.
extern const uint8_t NotEnoughMemoryText[23];
extern const uint8_t FileNotFoundText[28];

} // namespace data
