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

// The scan codes of the PC keyboard (set 1, as INT 16h reports them) that
// programs look for.
namespace scan {
inline constexpr uint8_t Esc = 0x01;
inline constexpr uint8_t Digit1 = 0x02; // the main row: 1..9 are 02h..0Ah, 0 is 0Bh
inline constexpr uint8_t Digit2 = 0x03;
inline constexpr uint8_t Digit9 = 0x0A;
inline constexpr uint8_t Minus = 0x0C;
inline constexpr uint8_t Equals = 0x0D; // + with Shift
inline constexpr uint8_t Enter = 0x1C;
inline constexpr uint8_t Up = 0x48;
inline constexpr uint8_t Down = 0x50;
inline constexpr uint8_t KeypadMinus = 0x4A;
inline constexpr uint8_t KeypadPlus = 0x4E;
} // namespace scan

} // namespace bios
