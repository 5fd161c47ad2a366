// The photo viewer: the 320x240 two-page photo screen, the photo file and the
// photo lists, the caption and bottom strips, and the slide show.
#pragma once
#include <cstdint>

#include "dataset/data.h"
#include "dataset/photo_record.h"

void loadPhotoViewer(); // initial values of the viewer's variables and buffers

// Photo screen: two pages of 240 rows of 80 bytes (320 pixels, one plane
// byte each per four). Rows 0..29 of a page hold the caption strip, rows
// 30..229 the photo area and rows 230..239 the bottom strip.
inline constexpr uint16_t PhotoScreenRowBytes = 80;
inline constexpr uint16_t PhotoScreenPageBytes = 240 * PhotoScreenRowBytes;
inline constexpr uint16_t Page0PhotoOffset = 30 * PhotoScreenRowBytes;
inline constexpr uint16_t Page1PhotoOffset = PhotoScreenPageBytes + Page0PhotoOffset;
inline constexpr uint16_t BottomStripPageOffset = 230 * PhotoScreenRowBytes;
extern uint16_t hiddenPageOffset;
extern uint16_t shownPageOffset;
void enterPhotoScreen();
void writeLinearToPage(const uint8_t* source, int rows, uint16_t destination);
void presentPhotoFrame(const uint8_t* frame);
void leavePhotoScreen(); // mode 12h with every colour black; the menu loop redraws

// Photo file and lists
extern const uint8_t* currentList;
extern int16_t currentIndex;
extern int16_t lastIndex;
extern uint16_t captionIndex;
extern uint8_t photoPalette[data::PhotoPaletteBytes];
extern uint8_t photoPixels[data::PhotoPixelBytes];
int16_t lastPhotoIndex(const uint8_t* list);
void loadPhoto(); // currentList[currentIndex]; ends the program on any failure
void setPhotoPalette();

// Caption strip
// The caption block as the program holds it: a copy of data::CaptionBlockImage
// made at load, its pieces reached by the offsets in dataset/data.h.
extern uint8_t captionBlock[data::CaptionBlockSize];
void composeCaption(uint16_t index);
void drawCaptionGlyph(const uint8_t* glyph, uint8_t* destination);
void drawCaptionStrip(uint16_t index);
void drawBottomStrip();

// Mosaic transition and slide navigation
extern uint8_t mosaicBuffer[data::MosaicBufferSize];
extern int16_t blockSize;
extern int16_t blockStep;
extern uint16_t stepsLeft;
extern uint16_t fadeLevel;
void runSlideShow(); // returns when Esc has left the photo screen
void renderMosaic(int16_t size);
void runMosaicSteps(uint16_t frames, int16_t step);
void setFadedPalette(uint16_t level);
void transitionToPhoto();
