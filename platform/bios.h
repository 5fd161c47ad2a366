// The BIOS services of the stand-in PC: INT 10h mode set and INT 16h keyboard.
#pragma once
#include <cstdint>

namespace bios {

// INT 10h AH=00h: modes 03h, 12h and 13h load the standard register sets,
// clear video memory and load the default palettes.
void setVideoMode(uint8_t mode);

// INT 16h. Keys are words: scan code in the high byte, character in the low.
uint16_t waitKey(); // 00h: waits (letting frames pass) and takes the key
bool keyWaiting();  // 11h: true when a key waits (zero flag clear); it stays queued
uint16_t takeKey(); // 10h: waits like 00h and takes the key

inline uint8_t scanCode(uint16_t key) {
    return static_cast<uint8_t>(key >> 8);
}

} // namespace bios
