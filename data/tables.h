// The small built-in tables, kept as constexpr C++.
#pragma once
#include <cstdint>

namespace data {

// Ten CRT Controller (index, value) pairs of the 320x240 photo screen, in
// the order they are written.
inline constexpr uint8_t PhotoCrtcTable[20] = {
    0x06, 0x0D, 0x07, 0x3E, 0x09, 0x41, 0x10, 0xEA, 0x11, 0xAC,
    0x12, 0xDF, 0x14, 0x00, 0x15, 0xE7, 0x16, 0x06, 0x17, 0xE3,
};

inline constexpr char PhotoFileName[11] = "report.vlt";
inline constexpr char ModuleFileName[12] = "amu-liz.mod";

// The seventeen photo lists one behind the other, each ending in 0xFF.
inline constexpr uint8_t PhotoLists[90] = {
    28, 29, 30, 38, 0xFF,                   // row 0
    69, 70, 71, 72, 0xFF,                   // row 1
    57, 58, 59, 60, 0xFF,                   // row 2
    65, 66, 67, 68, 0xFF,                   // row 3
    62, 63, 64, 62, 0xFF,                   // row 4
    25, 43, 24, 37, 42, 0xFF,               // row 12
    26, 27, 0xFF,                           // row 13
    45, 44, 46, 47, 48, 49, 0xFF,           // row 14
    5, 53, 54, 55, 61, 18, 52, 0xFF,        // row 15
    35, 2, 6, 31, 0xFF,                     // row 16
    16, 20, 39, 0xFF,                       // row 17
    36, 10, 7, 19, 0xFF,                    // row 18
    51, 1, 3, 73, 0xFF,                     // row 19
    33, 34, 40, 0xFF,                       // row 21
    41, 17, 0xFF,                           // row 22
    8, 9, 11, 12, 13, 14, 15, 32, 0xFF,     // row 23
    4, 21, 22, 56, 23, 0xFF,                // row 24
};

} // namespace data
