// Temporary zero-filled data set, replaced by the packer's output.
#include "data/data.h"
namespace data {
const uint8_t MenuPalette[Palette16Size] = {};
const uint8_t TextPalette[Palette16Size] = {};
const uint8_t GlyphFont[GlyphCount * GlyphHeight] = {};
const uint8_t CaptionFont[GlyphCount * CaptionGlyphSize] = {};
const uint8_t MenuLabelTable[MenuRows][MenuColumns] = {};
const uint8_t MenuBackground[4][MenuPlaneSize] = {};
const uint8_t TextBanner[4 * BannerPlaneSize] = {};
const uint8_t TextPageBlock[TextPageBlockSize] = {};
const uint8_t CaptionBlockImage[CaptionBlockSize] = {};
const uint8_t StartBannerText[215] = {'$'};
const uint8_t ExitScreenText[734] = {'$'};
const uint8_t NotEnoughMemoryText[23] = {};
const uint8_t FileNotFoundText[28] = {};
} // namespace data
