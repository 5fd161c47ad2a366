// The program shell: start-up and shutdown, the main menu, the sixteen-colour
// palette and screen services, and glyph drawing.
#pragma once
#include <cstdint>

#include "dataset/data.h"
#include "shell/program.h"

// --- Start-up and shutdown -------------------------------------------------
void startMusic();
void stopMusic();
[[noreturn]] void leaveProgram();

// --- Sixteen-colour palette and screen services ----------------------------
extern uint8_t workingPalette[48];
void waitRetrace(); // start of the next vertical retrace
void fadeOut(const uint8_t* palette);
void fadeIn(const uint8_t* palette);
void loadPalette16(const uint8_t* palette);
void clearDac();
void screenOff();
void screenOn();

// --- Glyphs ------------------------------------------------------------------
// The sixteen-colour screen: 480 rows of 80 bytes in each plane, 8 pixels a byte.
inline constexpr uint16_t ScreenRowBytes = 80;
inline constexpr uint16_t ScreenRows = 480;
// A glyph covers one byte of GlyphHeight rows: a row of glyph cells is this many bytes.
inline constexpr uint16_t GlyphRowStride = data::GlyphHeight * ScreenRowBytes;
void drawGlyph(int glyphIndex, uint16_t videoOffset);
void drawGlyphInverted(int glyphIndex, uint16_t videoOffset);

// --- Main menu ---------------------------------------------------------------
// The row under the highlight: the data set's start row
// (data::MenuStartRow) when the program starts; it stays where the user
// leaves it for the whole run.
extern uint16_t menuSelection;
void loadMenu(); // the initial selection
void prepareMenuScreen();
// Draws the menu, fades it in and runs the menu loop; every excursion comes
// back to the top of the loop. Never returns.
[[noreturn]] void showMenu();
void drawMenuRow(int row, bool highlighted);
void moveMenuSelection(uint8_t scanCode);
