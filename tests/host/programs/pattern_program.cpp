#include "pattern_program.h"

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace pattern {

KeyLog keyLog;
const char* const GoodbyeUtf8 = "done \u2550\u256C\u2550 \u2588\n";

namespace {

// 6-bit DAC levels of the colours the pattern uses (0..5, and 15 through the
// default attribute palette's 3Fh).
constexpr uint8_t Dac[][4] = {
    {0x00, 0, 0, 0},   {0x01, 63, 0, 0},   {0x02, 0, 63, 0},   {0x03, 0, 0, 63},
    {0x04, 63, 63, 0}, {0x05, 10, 20, 30}, {0x3F, 63, 63, 63},
};

int blockColour(int x, int y) {
    return (x / 64 + y / 48) % 6;
}
bool dottedRow(int y) {
    return y % 16 == 8;
}
int bandColour(uint16_t key) {
    return 1 + (key >> 8) % 5;
}
constexpr int BandTop = 400;
constexpr int BandRows = 8;
constexpr int MaxBands = 10;

void setMapMask(uint8_t planes) {
    vga::outw(0x3C4, static_cast<uint16_t>(planes << 8 | 0x02));
}

void drawPattern() {
    for (const auto& entry : Dac) {
        vga::out(0x3C8, entry[0]);
        for (int i = 1; i < 4; ++i)
            vga::out(0x3C9, entry[i]);
    }
    for (int y = 0; y < Height; ++y) {
        for (int column = 0; column < Width / 8; ++column) {
            uint16_t offset = static_cast<uint16_t>(y * 80 + column);
            if (dottedRow(y)) {
                // Leftmost and rightmost pixel of each byte in colour 15.
                setMapMask(0x0F);
                vga::writeByte(offset, 0x81);
                continue;
            }
            int colour = blockColour(column * 8, y);
            for (int plane = 0; plane < 4; ++plane) {
                setMapMask(static_cast<uint8_t>(1 << plane));
                vga::writeByte(offset, (colour >> plane & 1) != 0 ? 0xFF : 0x00);
            }
        }
    }
}

void drawBand(uint16_t key) {
    int band = keyLog.count - 1;
    if (band >= MaxBands) return;
    int colour = bandColour(key);
    for (int plane = 0; plane < 4; ++plane) {
        setMapMask(static_cast<uint8_t>(1 << plane));
        vga::fillBytes(static_cast<uint16_t>((BandTop + band * BandRows) * 80),
                       (colour >> plane & 1) != 0 ? 0xFF : 0x00, 80 * BandRows);
    }
}

[[noreturn]] void sayGoodbye() {
    bios::setVideoMode(0x03);
    static const uint8_t text[] = {'d',  'o', 'n',  'e',  ' ',  0xCD, 0xCE,
                                   0xCD, ' ', 0xDB, '\r', '\n', '$'};
    dos::printString(text);
    dos::terminate(ExitCode);
}

void record(uint16_t key) {
    if (keyLog.count < 64) {
        keyLog.keys[keyLog.count] = key;
        keyLog.frames[keyLog.count] = platform::current().frame();
        ++keyLog.count;
    }
    drawBand(key);
    if (bios::scanCode(key) == 0x01) sayGoodbye();
}

} // namespace

void load() {
    keyLog = KeyLog{};
}

void waitingEntry() {
    bios::setVideoMode(0x12);
    drawPattern();
    for (;;) {
        vga::waitRetraceStart();
        record(bios::waitKey());
    }
}

void pollingEntry() {
    bios::setVideoMode(0x12);
    drawPattern();
    for (;;) {
        vga::waitRetraceStart();
        if (bios::keyWaiting()) record(bios::takeKey());
    }
}

void cyclingEntry() {
    bios::setVideoMode(0x12);
    drawPattern();
    for (uint8_t shade = 0;; shade = static_cast<uint8_t>((shade + 1) & 0x3F)) {
        vga::waitRetraceStart();
        vga::out(0x3C8, 0x05);
        for (int i = 0; i < 3; ++i)
            vga::out(0x3C9, shade);
        if (bios::keyWaiting()) record(bios::takeKey());
    }
}

std::vector<uint32_t> expectedPicture(const std::vector<uint16_t>& keys) {
    auto rgb = [](int colour) {
        int index = colour == 15 ? 6 : colour;
        uint32_t pixel = 0;
        for (int i = 1; i < 4; ++i) {
            uint32_t v = Dac[index][i];
            pixel = pixel << 8 | (v << 2 | v >> 4);
        }
        return pixel;
    };
    std::vector<uint32_t> pixels(static_cast<size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            int colour = blockColour(x, y);
            if (dottedRow(y)) colour = (x % 8 == 0 || x % 8 == 7) ? 15 : 0;
            int band = (y - BandTop) / BandRows;
            if (y >= BandTop && band < static_cast<int>(keys.size()) && band < MaxBands)
                colour = bandColour(keys[band]);
            pixels[static_cast<size_t>(y) * Width + x] = rgb(colour);
        }
    }
    return pixels;
}

} // namespace pattern
