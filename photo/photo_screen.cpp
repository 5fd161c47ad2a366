// The 320x240 two-page photo screen: mode 13h unchained, with the 480-line
// timing and every pixel row shown twice. Frames are built in a linear buffer
// and flipped onto the screen, so a half-written frame is never seen.
#include "dataset/data.h"
#include "dataset/tables.h"
#include "photo/photo.h"
#include "platform/bios.h"
#include "platform/vga.h"
#include "platform/vga_ports.h"
#include "shell/shell.h"

namespace {

using namespace vga;

constexpr uint16_t PhotoAreaOffset = Page0PhotoOffset; // rows 30..229 of a page

} // namespace

uint16_t hiddenPageOffset = Page0PhotoOffset;
uint16_t shownPageOffset = Page1PhotoOffset;

void enterPhotoScreen() {
    bios::setVideoMode(0x13);
    screenOff();
    vga::outw(SequencerIndex, 0x0604); // chain-4 and odd/even off
    vga::outw(SequencerIndex, 0x0100); // synchronous reset while the clock changes
    vga::out(MiscOutputPort, 0xE3);    // 25 MHz dot clock, 480-line sync polarity
    vga::outw(SequencerIndex, 0x0300);
    vga::out(CrtcIndex, 0x11); // lift the write protection of CRTC 0..7
    vga::out(CrtcData, vga::in(CrtcData)&0x7F);
    // Stored index first, so each pair goes out as one 16-bit OUT.
    for (int i = 0; i < 20; i += 2)
        vga::outw(CrtcIndex, static_cast<uint16_t>(data::PhotoCrtcTable[i + 1] << 8 |
                                                   data::PhotoCrtcTable[i]));
    vga::setMapMask(0x0F);
    vga::fillWords(0, 0, 32768); // both pages and the rest of the 64 KB
    screenOn();
}

void writeLinearToPage(const uint8_t* source, int rows, uint16_t destination) {
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < PhotoScreenRowBytes; ++column) {
            for (int plane = 0; plane < 4; ++plane) {
                vga::setMapMask(static_cast<uint8_t>(1 << plane));
                vga::writeByte(destination, source[plane]);
            }
            ++destination;
            source += 4;
        }
    }
}

void presentPhotoFrame(const uint8_t* frame) {
    // One pass per plane, two plane bytes per store: pixels 8k+p and 8k+p+4
    // are neighbours in plane p.
    for (int plane = 0; plane < 4; ++plane) {
        vga::setMapMask(static_cast<uint8_t>(1 << plane));
        const uint8_t* source = frame + plane;
        uint16_t destination = hiddenPageOffset;
        for (int k = 0; k < 8000; ++k, source += 8, destination += 2)
            vga::writeWord(destination, static_cast<uint16_t>(source[4] << 8 | source[0]));
    }
    const uint16_t written = hiddenPageOffset;
    hiddenPageOffset = shownPageOffset;
    shownPageOffset = written;

    // Change the start address only while the display is active, then wait
    // for the retrace that latches it: only then is the other page free.
    vga::waitDisplayActive();
    const uint16_t start = static_cast<uint16_t>(shownPageOffset - PhotoAreaOffset);
    vga::outw(CrtcIndex, static_cast<uint16_t>((start & 0xFF) << 8 | 0x0D));
    vga::outw(CrtcIndex, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
    vga::waitRetraceStart(); // the display is active here, so this is "until bit 3 is 1"
}

void leavePhotoScreen() {
    // The mode set undoes the whole entry sequence; every colour stays black
    // until the menu fades in, so the photo's colours never reach the menu.
    prepareMenuScreen();
}
