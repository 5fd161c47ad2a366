// The slide show: the mosaic reveal of the first photo, the key loop, and the
// 49-frame transition (dissolve while the colours fade out, load, resolve
// while they fade in). The fades leave entries 0..13 alone, so both strips
// stay lit throughout.
#include <cstring>

#include "dataset/data.h"
#include "photo/photo.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/vga.h"
#include "platform/vga_ports.h"
#include "shell/shell.h"

namespace {

constexpr int Width = 320;
constexpr int Height = 200;
constexpr uint8_t FirstFadedEntry = 14;

} // namespace

uint8_t mosaicBuffer[data::MosaicBufferSize];
int16_t blockSize = 0;
int16_t blockStep = 0;
uint16_t stepsLeft = 0;
uint16_t fadeLevel = 0;

void loadPhotoViewer() {
    hiddenPageOffset = Page0PhotoOffset;
    shownPageOffset = Page1PhotoOffset;
    currentList = nullptr;
    currentIndex = 0;
    lastIndex = 0;
    captionIndex = 0;
    std::memset(photoPalette, 0, sizeof photoPalette);
    std::memset(photoPixels, 0, sizeof photoPixels);
    std::memset(mosaicBuffer, 0, sizeof mosaicBuffer);
    std::memcpy(captionBlock, data::CaptionBlockImage, sizeof captionBlock);
    blockSize = 0;
    blockStep = 0;
    stepsLeft = 0;
    fadeLevel = 0;
}

// Every block is one colour, that of its top-left photo pixel, read once.
// All rows of a band are the same run of block colours, so the band's row is
// built once, a run of one colour per block, and stored into each of its
// rows: the cost of a frame falls as the blocks grow, and the frame buffer is
// only written, never read back.
void renderMosaic(int16_t size) {
    const int b = size;
    if (b == 1) {
        std::memcpy(mosaicBuffer, photoPixels, sizeof mosaicBuffer);
        return;
    }
    // Narrow blocks are stored as one 8-byte word each; the bytes past a
    // block are overwritten by the next block, or fall into the spare tail.
    alignas(8) static uint8_t bandRow[Width + 8];
    for (int y = 0; y < Height; y += b) {
        const int bandHeight = b < Height - y ? b : Height - y;
        const uint8_t* top = &photoPixels[y * Width];
        if (b <= 8) {
            for (int x = 0; x < Width; x += b) {
                const uint64_t run = top[x] * 0x0101010101010101ull;
                std::memcpy(bandRow + x, &run, sizeof run);
            }
        } else {
            for (int x = 0; x < Width; x += b)
                std::memset(bandRow + x, top[x],
                            static_cast<size_t>(b < Width - x ? b : Width - x));
        }
        uint8_t* row = &mosaicBuffer[y * Width];
        for (int r = 0; r < bandHeight; ++r, row += Width)
            std::memcpy(row, bandRow, Width);
    }
}

void runMosaicSteps(uint16_t frames, int16_t step) {
    blockStep = step;
    for (stepsLeft = frames; stepsLeft > 0; --stepsLeft) {
        renderMosaic(blockSize);
        presentPhotoFrame(mosaicBuffer);
        blockSize = static_cast<int16_t>(blockSize + blockStep);
    }
}

// No retrace wait of its own: the frames around it pace it.
void setFadedPalette(uint16_t level) {
    vga::out(vga::DacWriteIndex, FirstFadedEntry);
    for (int i = FirstFadedEntry * 3; i < 768; ++i)
        vga::out(vga::DacData, static_cast<uint8_t>((photoPalette[i] * level) >> 4));
}

void transitionToPhoto() {
    // photoPixels still holds the old photo: the first frame (block size 1)
    // shows it unchanged, and the dissolve grows from there.
    fadeLevel = 16;
    blockSize = 1;
    for (int i = 0; i < 17; ++i) {
        runMosaicSteps(1, 2);
        setFadedPalette(fadeLevel);
        if (fadeLevel > 0) --fadeLevel; // the 17th pass leaves it at black, not below
    }
    // The photo area is black now; the new caption replaces the old at once.
    loadPhoto();
    blockSize = 32;
    fadeLevel = 0;
    for (int i = 0; i < 16; ++i) {
        setFadedPalette(fadeLevel);
        runMosaicSteps(1, -1);
        ++fadeLevel;
    }
    setFadedPalette(16);
    runMosaicSteps(16, -1);
}

void runSlideShow() {
    enterPhotoScreen();
    lastIndex = lastPhotoIndex(currentList);
    currentIndex = 0;
    loadPhoto();
    setPhotoPalette(); // entries 0..13, the strips' colours, come from this photo only
    drawBottomStrip();
    blockSize = 32;
    runMosaicSteps(32, -1);

    for (;;) {
        waitRetrace();
        dos::flushKeyboard(); // keys typed during a transition are dropped
        switch (bios::scanCode(bios::waitKey())) {
        case bios::scan::Minus:
        case bios::scan::KeypadMinus:
            if (currentIndex > 0) {
                --currentIndex;
                transitionToPhoto();
            }
            break;
        case bios::scan::Equals: // + with Shift
        case bios::scan::KeypadPlus:
            if (currentIndex != lastIndex) {
                ++currentIndex;
                transitionToPhoto();
            }
            break;
        case bios::scan::Esc:
            leavePhotoScreen();
            return;
        default:
            break;
        }
    }
}
