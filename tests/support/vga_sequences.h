// Register sequences that tests and benchmarks of the platform drive the
// adapter with, written the way the program writes them.
#pragma once
#include <cstdint>

#include "dataset/tables.h"
#include "platform/bios.h"
#include "platform/vga.h"

namespace test {

// Mode 13h, then unchained memory and the 480-line timing of the photo
// screen from the CRTC table; video memory cleared, display on.
inline void enterUnchained320x240() {
    bios::setVideoMode(0x13);
    vga::out(0x3C4, 0x01);
    vga::out(0x3C5, static_cast<uint8_t>(vga::in(0x3C5) | 0x20));
    vga::outw(0x3C4, 0x0604);
    vga::outw(0x3C4, 0x0100);
    vga::out(0x3C2, 0xE3);
    vga::outw(0x3C4, 0x0300);
    vga::out(0x3D4, 0x11);
    vga::out(0x3D5, static_cast<uint8_t>(vga::in(0x3D5) & 0x7F));
    for (int i = 0; i < 20; i += 2) {
        vga::out(0x3D4, data::PhotoCrtcTable[i]);
        vga::out(0x3D5, data::PhotoCrtcTable[i + 1]);
    }
    vga::outw(0x3C4, 0x0F02);
    vga::fillWords(0, 0, 32768);
    vga::out(0x3C4, 0x01);
    vga::out(0x3C5, static_cast<uint8_t>(vga::in(0x3C5) & 0xDF));
}

// The Map Mask, as the program sets it: Sequencer index 02h.
inline void selectPlanes(uint8_t mask) {
    vga::outw(0x3C4, static_cast<uint16_t>(mask << 8 | 0x02));
}

// Start address, low byte first as the page flip writes it.
inline void setStartAddress(uint16_t address) {
    vga::outw(0x3D4, static_cast<uint16_t>((address & 0xFF) << 8 | 0x0D));
    vga::outw(0x3D4, static_cast<uint16_t>((address & 0xFF00) | 0x0C));
}

} // namespace test
