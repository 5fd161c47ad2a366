// INT 10h mode set and teletype, INT 16h keyboard services.
#include "platform/bios.h"

#include <cstring>

#include "platform/bios_model.h"
#include "platform/machine.h"
#include "platform/text_font.h"
#include "platform/vga_model.h"

namespace platform {

namespace {

// The register sets a VGA BIOS loads for the three modes, in the order of
// the register files (Sequencer 00h..04h, CRTC 00h..18h, Graphics
// Controller 00h..08h, Attribute Controller 00h..14h).
struct ModeTable {
    uint8_t mode;
    uint8_t misc;
    uint8_t sequencer[vgareg::Sequencer::Count];
    uint8_t crtc[vgareg::Crtc::Count];
    uint8_t graphics[vgareg::Graphics::Count];
    uint8_t attributes[vgareg::Attributes::Count];
    bool text;
    bool colours256;
};

constexpr ModeTable ModeTables[] = {
    {
        // 03h: 80x25 text, 9x16 cells, 720x400 at 70 Hz.
        0x03,
        0x67, // colour I/O at 3Dxh, 28.322 MHz, positive vertical and negative horizontal sync
        {0x03, 0x00, 0x03, 0x00, 0x02}, // running; 9-dot cells; planes 0-1; odd/even
        {
            0x5F, 0x4F, 0x50, 0x82, // horizontal total 100, display end 80, blanking 80..98
            0x55, 0x81,             // horizontal retrace 85..
            0xBF, 0x1F,             // vertical total 449 lines (overflow bits 8)
            0x00, 0x4F,             // preset row scan; 16 scan lines per character row
            0x0D, 0x0E,             // cursor on scan lines 13..14
            0x00, 0x00, 0x00, 0x00, // start address 0, cursor at 0
            0x9C, 0x8E,             // vertical retrace 412..413, registers 0..7 protected
            0x8F,                   // vertical display end: 400 lines
            0x28,                   // offset: 80 words a row
            0x1F,                   // underline on scan line 15
            0x96, 0xB9,             // vertical blanking 406..441
            0xA3,                   // word mode, address wrap at bit 13
            0xFF,                   // line compare 3FFh: no split
        },
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF}, // odd/even, B800h window, text
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E,
         0x3F,        // the EGA colours in the 64-entry DAC
         0x0C,        // text, line-graphics ninth column, blink
         0x00, 0x0F,  // border 0; all four planes on
         0x08, 0x00}, // pixel panning 8 (the ninth dot); colour select 0
        true,
        false,
    },
    {
        // 12h: 640x480, 16 colours in four planes, 59.94 Hz.
        0x12,
        0xE3, // colour I/O, 25.175 MHz, negative sync polarities for 480 lines
        {0x03, 0x01, 0x0F, 0x00, 0x06}, // 8-dot cells; all planes; planar, no chain-4
        {
            0x5F, 0x4F, 0x50, 0x82, // horizontal total 100, display end 80, blanking 80..98
            0x54, 0x80,             // horizontal retrace 84..
            0x0B, 0x3E,             // vertical total 525 lines (overflow bits 9)
            0x00, 0x40,             // one scan line per row
            0x00, 0x00,             // no cursor
            0x00, 0x00, 0x00, 0x00, // start address 0
            0xEA, 0x8C,             // vertical retrace 490..491, registers 0..7 protected
            0xDF,                   // vertical display end: 480 lines
            0x28,                   // offset: 80 bytes a row
            0x00,                   // underline off
            0xE7, 0x04,             // vertical blanking 487..515
            0xE3,                   // byte mode
            0xFF,                   // line compare 3FFh
        },
        // Write mode 0, A000h 64 KB window, graphics.
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E,
         0x3F, // EGA colours
         0x01, // graphics
         0x00, 0x0F, 0x00, 0x00},
        false,
        false,
    },
    {
        // 13h: 320x200, 256 colours, chain-4, 70 Hz.
        0x13,
        0x63,                           // colour I/O, 25.175 MHz, 400-line sync polarities
        {0x03, 0x01, 0x0F, 0x00, 0x0E}, // 8-dot cells; all planes; chain-4
        {
            0x5F, 0x4F, 0x50, 0x82, // horizontal total 100, display end 80
            0x54, 0x80,             //
            0xBF, 0x1F,             // vertical total 449 lines
            0x00, 0x41,             // two scan lines per row: 200 rows on 400 lines
            0x00, 0x00,             // no cursor
            0x00, 0x00, 0x00, 0x00, // start address 0
            0x9C, 0x8E,             // vertical retrace 412..413, registers 0..7 protected
            0x8F,                   // vertical display end: 400 lines
            0x28,                   // offset 40
            0x40,                   // doubleword addressing
            0x96, 0xB9,             // vertical blanking 406..441
            0xA3,                   // (word mode, overridden by doubleword)
            0xFF,                   // line compare 3FFh
        },
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF}, // 256-colour shift, A000h 64 KB
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
         0x0F, // identity
         0x41, // graphics, 8-bit colour
         0x00, 0x0F, 0x00, 0x00},
        false,
        true,
    },
};

// The 64 EGA colours: bits 0..2 are blue, green and red at two thirds,
// bits 3..5 the same at one third.
void loadEgaColours(Vga& vga) {
    uint8_t rgb[64][3];
    for (int i = 0; i < 64; ++i) {
        auto level = [i](int strong, int weak) {
            return static_cast<uint8_t>(((i >> strong) & 1) * 42 + ((i >> weak) & 1) * 21);
        };
        rgb[i][0] = level(2, 5);
        rgb[i][1] = level(1, 4);
        rgb[i][2] = level(0, 3);
    }
    vga.loadDac(0, rgb, 64);
    uint8_t black[192][3] = {};
    vga.loadDac(64, black, 192);
}

// The default 256-colour DAC of mode 13h: the 16 CGA colours, a grey ramp of
// 16, then 9 blocks of 24 hues around the colour wheel (three intensities,
// each at three saturations), and 8 black entries.
void loadDefault256(Vga& vga) {
    uint8_t rgb[256][3] = {};
    constexpr uint8_t Cga[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    std::memcpy(rgb, Cga, sizeof Cga);
    constexpr uint8_t Grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        rgb[16 + i][0] = rgb[16 + i][1] = rgb[16 + i][2] = Grey[i];
    // Five levels from the low to the high end of each (intensity, saturation) block.
    constexpr uint8_t Levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    int n = 32;
    for (const auto& l : Levels) {
        // Blue to magenta to red to yellow to green to cyan and back to blue.
        for (int s = 0; s < 24; ++s) {
            const int phase = s / 4;
            const int step = s % 4;
            const uint8_t up = l[step], down = l[4 - step], low = l[0], high = l[4];
            const uint8_t hues[6][3] = {{up, low, high},   {high, low, down}, {high, up, low},
                                        {down, high, low}, {low, high, up},   {low, down, high}};
            std::memcpy(rgb[n], hues[phase], 3);
            ++n;
        }
    }
    vga.loadDac(0, rgb, 256);
}

} // namespace

void Bios::reset() {
    setVideoMode(0x03);
}

void Bios::setVideoMode(uint8_t request) {
    const bool clear = !(request & 0x80);
    const uint8_t mode = request & 0x7F;
    const ModeTable* table = nullptr;
    for (const ModeTable& t : ModeTables)
        if (t.mode == mode) table = &t;
    if (!table) return; // a mode this adapter's BIOS does not offer: nothing changes

    Vga& vga = machine_.vga();
    vga.loadMisc(table->misc);
    vga.loadSequencer(table->sequencer, vgareg::Sequencer::Count);
    vga.loadCrtc(table->crtc, vgareg::Crtc::Count);
    vga.loadGraphics(table->graphics, vgareg::Graphics::Count);
    vga.loadAttributes(table->attributes, vgareg::Attributes::Count);
    // The palette in use, the flip-flop at the index.
    vga.setAttributeIndex(vgareg::Attributes::PaletteAddressSource);
    vga.loadPelMask(0xFF);
    if (table->colours256)
        loadDefault256(vga);
    else
        loadEgaColours(vga);

    if (clear) {
        for (int k = 0; k < 4; ++k)
            std::memset(vga.planeData(k), 0, Vga::PlaneSize);
        if (table->text) {
            std::memset(vga.planeData(0), 0x20, Vga::PlaneSize);
            std::memset(vga.planeData(1), 0x07, Vga::PlaneSize);
        }
    }
    if (table->text) {
        uint8_t* fontPlane = vga.planeData(2);
        for (int c = 0; c < 256; ++c)
            std::memcpy(fontPlane + c * 32, TextFont[c], 16);
    }
    vga.touch();
    mode_ = mode;
    setCursor(0, 0);
    if (clear) machine_.host().onScreenCleared();
}

void Bios::setCursor(int row, int column) {
    row_ = row;
    column_ = column;
    const uint16_t at = static_cast<uint16_t>(row * Columns + column);
    Vga& vga = machine_.vga();
    vga.loadCrtcRegister(vgareg::CursorLocationHigh, static_cast<uint8_t>(at >> 8));
    vga.loadCrtcRegister(vgareg::CursorLocationLow, static_cast<uint8_t>(at));
}

void Bios::writeCell(int row, int column, uint8_t character, uint8_t attribute) {
    const uint32_t at = 0xB8000u + 2u * static_cast<uint32_t>(row * Columns + column);
    Vga& vga = machine_.vga();
    vga.writeMemory(at, character);
    vga.writeMemory(at + 1, attribute);
}

void Bios::scrollUp() {
    if (mode_ != 0x03) return;
    // Cell i lives at offset 2i of plane 0 (character) and plane 1 (attribute).
    Vga& vga = machine_.vga();
    constexpr size_t Row = 2 * Columns;
    for (int k = 0; k < 2; ++k) {
        uint8_t* p = vga.planeData(k);
        std::memmove(p, p + Row, Row * (Rows - 1));
        for (size_t i = Row * (Rows - 1); i < Row * Rows; i += 2)
            p[i] = k == 0 ? 0x20 : 0x07;
    }
    vga.touch();
}

void Bios::teletype(uint8_t character, uint8_t attribute) {
    int row = row_;
    int column = column_;
    auto newLine = [&] {
        if (++row == Rows) {
            scrollUp();
            row = Rows - 1;
        }
    };
    switch (character) {
    case 0x0D:
        column = 0;
        break;
    case 0x0A:
        newLine();
        break;
    case 0x08:
        if (column > 0) --column;
        break;
    case 0x07:
        break; // the bell rings on the speaker, nothing shows
    default:
        if (mode_ == 0x03) writeCell(row, column, character, attribute);
        if (++column == Columns) {
            column = 0;
            newLine();
        }
        break;
    }
    setCursor(row, column);
}

} // namespace platform

namespace bios {

void setVideoMode(uint8_t mode) {
    if (platform::Machine* m = platform::currentOrNull()) m->bios().setVideoMode(mode);
}

uint16_t waitKey() {
    platform::Machine* m = platform::currentOrNull();
    if (!m) return 0;
    platform::Keyboard& keys = m->keyboard();
    for (;;) {
        if (!keys.empty()) return keys.pop();
        m->host().onKeyWanted(*m);
        if (!keys.empty()) return keys.pop();
        // Nothing typed: let a frame pass (the host sees the retrace) and look again.
        m->vga().waitRetraceStart();
    }
}

bool keyWaiting() {
    platform::Machine* m = platform::currentOrNull();
    if (!m) return false;
    if (m->keyboard().empty()) m->host().onKeyWanted(*m);
    return !m->keyboard().empty();
}

uint16_t takeKey() {
    return waitKey();
}

} // namespace bios
