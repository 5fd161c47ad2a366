// The built-in data set, the sample report's, as datasetgen packs it from
// the editable sources in data/ (the palettes are in dataset/palettes.cpp). The program never
// reads these: the loader copies them into the program's data set (dataset/data.h).
#pragma once
#include "dataset/data.h"

namespace data::builtin {

// The title, UTF-8, ending in a zero byte.
extern const uint8_t ReportTitle[];

extern const uint8_t MenuPalette[Palette16Size];
extern const uint8_t TextPalette[Palette16Size];
extern const uint8_t GlyphFont[GlyphCount * GlyphHeight];
extern const uint8_t CaptionFont[GlyphCount * CaptionGlyphSize];
extern const uint8_t MenuLabelTable[MenuRows][MenuColumns];
extern const MenuAction MenuActionTable[MenuRows];
extern const uint8_t PhotoLists[PhotoListCapacity];
extern const uint8_t MenuBackground[4][MenuPlaneSize];
extern const uint8_t TextBanner[4 * BannerPlaneSize];
extern const uint8_t TextPageBlock[TextPageBlockSize];
extern const uint8_t CaptionBlockImage[CaptionBlockSize];
// In the program's rooms for them, zero behind the "$".
extern const uint8_t StartBannerText[StartBannerRoom];
extern const uint8_t ExitScreenText[ExitScreenRoom];

} // namespace data::builtin
