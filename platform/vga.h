// The VGA adapter of the stand-in PC: its registers behind port I/O, the four
// 64 KB planes behind the A000h window, the DAC, scanout and beam timing.
// The program reaches it only through the functions in namespace vga.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace vga {

namespace detail {
// The photo viewer and the menu store tens of thousands of bytes a frame under
// the BIOS graphics-controller defaults, so the current adapter keeps the
// planes its Map Mask selects ready here and the stores below skip the
// general write logic. planeCount < 0: take the general path (chain-4,
// odd/even, another write mode, no A000h window, no machine at all, or the
// first store since the last scanout, which the adapter wants to notice).
struct FastWrite {
    uint8_t* single = nullptr; // the plane, when the Map Mask selects exactly one
    uint8_t* planes[4] = {};
    int planeCount = -1;
};
extern FastWrite fastWrite;
void writeByteGeneral(uint16_t offset, uint8_t value);
void writeWordOther(uint16_t offset, uint16_t word);
} // namespace detail

// Port I/O as the program's OUT and IN instructions do it. outw writes the low
// byte to `port` and the high byte to `port + 1`, as a 16-bit OUT does.
void out(uint16_t port, uint8_t value);
void outw(uint16_t port, uint16_t word);
uint8_t in(uint16_t port);

// Stores into the A000h window (the program never reads video memory).
// Offsets are 16-bit: an offset past 64 KB wraps as the segment offset does.
inline void writeByte(uint16_t offset, uint8_t value) {
    const detail::FastWrite& f = detail::fastWrite;
    if (uint8_t* plane = f.single) {
        plane[offset] = value;
        return;
    }
    if (f.planeCount < 0) {
        detail::writeByteGeneral(offset, value);
        return;
    }
    for (int i = 0; i < f.planeCount; ++i)
        f.planes[i][offset] = value;
}
// Low byte at offset, high at offset + 1. The photo viewer's frames are
// 32,000 of these: the common case is one test and one store, the rest
// (the wrap at FFFFh, several planes, the general path) two byte stores
// out of line.
inline void writeWord(uint16_t offset, uint16_t word) {
    uint8_t* plane = detail::fastWrite.single;
    if (std::endian::native == std::endian::little && plane != nullptr && offset != 0xFFFF) {
        std::memcpy(plane + offset, &word, 2);
        return;
    }
    detail::writeWordOther(offset, word);
}
void fillBytes(uint16_t offset, uint8_t value, uint32_t count);         // REP STOSB
void fillWords(uint16_t offset, uint16_t word, uint32_t count);         // REP STOSW
void copyBytes(uint16_t offset, const uint8_t* source, uint32_t count); // REP MOVSB

// The two beam waits, each the same as the program's polling loop on 3DAh but
// moving virtual time straight to the moment it would end:
// waitRetraceStart: while bit 3 is 1, then until bit 3 is 1 (start of the next vertical retrace).
// waitDisplayActive: while bit 0 is 1 (until the display is active).
void waitRetraceStart();
void waitDisplayActive();

} // namespace vga
