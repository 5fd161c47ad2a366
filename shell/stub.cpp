// Temporary stand-ins until the shell lands.
#include "shell/shell.h"
uint8_t workingPalette[48];
uint16_t menuSelection = 6;
void loadProgram() {}
[[noreturn]] void programEntry() { leaveProgram(); }
void startMusic() {}
void stopMusic() {}
[[noreturn]] void leaveProgram() { throw 0; }
void waitRetrace() {}
void fadeOut(const uint8_t*) {}
void fadeIn(const uint8_t*) {}
void loadPalette16(const uint8_t*) {}
void clearDac() {}
void screenOff() {}
void screenOn() {}
void drawGlyph(int, uint16_t) {}
void drawGlyphInverted(int, uint16_t) {}
void prepareMenuScreen() {}
[[noreturn]] void showMenu() { leaveProgram(); }
void drawMenuRow(int, bool) {}
void moveMenuSelection(uint8_t) {}
