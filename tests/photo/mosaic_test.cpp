// The mosaic frame against a plain per-pixel reference: each pixel takes the
// colour of the top-left photo pixel of its block.
#include <gtest/gtest.h>

#include "photo/photo.h"

namespace {

void fillPhotoWithNoise() {
    uint32_t state = 12345;
    for (uint8_t& pixel : photoPixels) {
        state = state * 1103515245 + 12345;
        pixel = static_cast<uint8_t>(state >> 16);
    }
}

uint8_t referencePixel(int x, int y, int b) {
    return photoPixels[(y / b * b) * 320 + x / b * b];
}

class MosaicTest : public ::testing::TestWithParam<int> {};

TEST_P(MosaicTest, EveryPixelTakesItsBlocksTopLeftColour) {
    loadPhotoViewer();
    fillPhotoWithNoise();
    for (uint8_t& pixel : mosaicBuffer)
        pixel = 0xEE; // every pixel must be written
    const int b = GetParam();
    renderMosaic(static_cast<int16_t>(b));
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (mosaicBuffer[y * 320 + x] != referencePixel(x, y, b) && wrong++ < 5)
                ADD_FAILURE() << "block size " << b << ": pixel (" << x << ", " << y << ")";
    EXPECT_EQ(wrong, 0);
}

// 1 is the photo itself; 33 has a last band of 2 rows (top 198) and a last
// block of 23 columns (left 297); 7 cuts neither side evenly; 32 is the reveal's start.
INSTANTIATE_TEST_SUITE_P(BlockSizes, MosaicTest, ::testing::Values(1, 7, 32, 33),
                         [](const auto& info) { return "Block" + std::to_string(info.param); });

} // namespace
