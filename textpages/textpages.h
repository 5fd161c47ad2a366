// The text pages: the page reader with its banner, and the wireframe emblem
// that turns behind the text.
#pragma once
#include <cstdint>

void loadTextPages(); // initial values of the reader's and the emblem's state

// Text page reader
extern uint16_t textStartOffset;
// The block the reader takes its texts from: the built-in TextPageBlock,
// unless a test hands it a block of its own.
extern const uint8_t* textPageBlock;
void drawTextBanner();
void runTextPageReader(); // returns on Esc

// Wireframe emblem (its state lives for the whole run; loadEmblem, at the
// program's load, is its only reset)
void loadEmblem();
struct EmblemPoint {
    int16_t column;
    int16_t row;
};
void animateEmblemFrame();
void projectEmblem(uint8_t a, uint8_t b, uint8_t c, EmblemPoint points[8]);
void drawEmblemLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t value);
