// Code page 437, the character set of the PC's text mode and of DOS: one
// byte a character. The console texts of a report folder are written in
// UTF-8 and printed in it, the hosts show what DOS prints on a UTF-8
// terminal, and the text-mode font holds its 256 glyphs in its order; all of
// them use this one table, so that a character means the same everywhere.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp437 {

// 80h..FFh. 00h..7Fh are ASCII.
inline constexpr char32_t UpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8h
};

// Text treats 00h..1Fh and 7Fh as control codes; the VGA character
// generator draws pictures there, these ones (00h is blank).
inline constexpr char32_t ControlPictures[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 18h
};
inline constexpr char32_t House = 0x2302; // 7Fh

// The character a byte stands for in text: control codes stay control codes.
constexpr char32_t toCodePoint(uint8_t byte) {
    return byte < 0x80 ? char32_t{byte} : UpperHalf[byte - 0x80];
}

// The character the text mode shows for a byte: the pictures for the
// control codes, the house for 7Fh.
constexpr char32_t glyphOf(uint8_t byte) {
    if (byte < 0x20) return ControlPictures[byte];
    if (byte == 0x7F) return House;
    return toCodePoint(byte);
}

// The byte of a character in text (the inverse of toCodePoint, so control
// codes are themselves); nothing if code page 437 lacks it.
std::optional<uint8_t> fromCodePoint(char32_t codePoint);

// A byte as UTF-8 (1 to 3 bytes), as toCodePoint reads it.
std::string_view toUtf8(uint8_t byte);
// What the text mode shows of a byte (glyphOf) as UTF-8; 00h, which shows
// nothing, as a space.
std::string_view glyphUtf8(uint8_t byte);
// Code page 437 text as UTF-8. Every byte has a character, so it cannot fail.
std::string toUtf8(std::string_view bytes);

struct Encoded {
    std::string bytes;   // one a character; empty at a fault
    int badColumn = 0;   // the first character at fault, counted from 1; 0: none
    std::string problem; // what is wrong with it, for a message after its column
};
// UTF-8 text in code page 437. Stops at the first character that is not
// valid UTF-8 or that code page 437 lacks.
Encoded fromUtf8(std::string_view utf8);

} // namespace cp437
