// The photo screen: the register sequence that sets it up, the pixel mapping
// of the two pages, the page flip, and the way back to the menu's mode.
#include "../shell/program_fixture.h"

#include "dataset/data.h"
#include "dataset/tables.h"
#include "photo/photo.h"
#include "platform/bios.h"
#include "platform/vga.h"

namespace {

using fixture::Program;
using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

Writes outsOf(const std::vector<platform::PortAccess>& log) {
    Writes writes;
    for (const platform::PortAccess& a : log)
        if (!a.read) writes.emplace_back(a.port, a.value);
    return writes;
}

// Pixel (x, y) of the page whose base is `base`, read back from the planes.
uint8_t pagePixel(const platform::Vga& vga, uint16_t base, int x, int y) {
    return vga.planeByte(x % 4, static_cast<uint16_t>(base + 80 * y + x / 4));
}

TEST(EnterPhotoScreen, WritesTheRegistersInOrderAndClearsAllOfMemory) {
    Program program;
    std::vector<platform::PortAccess> log;
    uint8_t clocking = 0, retraceEnd = 0;
    program.run([&] {
        bios::setVideoMode(0x13); // the values the entry reads back
        platform::Vga& vga = platform::current().vga();
        clocking = vga.sequencer(1);
        retraceEnd = vga.crtc(0x11);
        bios::setVideoMode(0x12);
        vga::outw(0x3C4, 0x0F02);
        vga::fillBytes(0, 0x5A, 0x10000); // something for the clear to remove
        vga.setPortLog(&log);
        enterPhotoScreen();
        vga.setPortLog(nullptr);
    });
    Writes expected = {{0x3C4, 0x01},
                       {0x3C5, uint8_t(clocking | 0x20)},
                       {0x3C4, 0x04},
                       {0x3C5, 0x06},
                       {0x3C4, 0x00},
                       {0x3C5, 0x01},
                       {0x3C2, 0xE3},
                       {0x3C4, 0x00},
                       {0x3C5, 0x03},
                       {0x3D4, 0x11},
                       {0x3D5, uint8_t(retraceEnd & 0x7F)}};
    for (int i = 0; i < 20; i += 2)
        expected.insert(expected.end(),
                        {{0x3D4, data::PhotoCrtcTable[i]}, {0x3D5, data::PhotoCrtcTable[i + 1]}});
    expected.insert(
        expected.end(),
        {{0x3C4, 0x02}, {0x3C5, 0x0F}, {0x3C4, 0x01}, {0x3C5, uint8_t(clocking & 0xDF)}});
    EXPECT_EQ(outsOf(log), expected);

    const platform::Vga& vga = program.vga();
    for (int p = 0; p < 4; ++p)
        for (uint32_t i = 0; i < 0x10000; ++i)
            ASSERT_EQ(vga.planeByte(p, static_cast<uint16_t>(i)), 0)
                << "plane " << p << " byte " << i;
    const platform::ScreenGeometry geometry = vga.geometry();
    EXPECT_EQ(geometry.layout, platform::ScreenLayout::Unchained256);
    EXPECT_EQ(geometry.width, 320);
    EXPECT_EQ(geometry.height, 240);
    EXPECT_EQ(vga.startAddress(), 0) << "page 0 on screen";
    EXPECT_FALSE(vga.displayDisabled());
}

TEST(PresentPhotoFrame, WritesTheHiddenPhotoAreaThenFlipsToIt) {
    Program program;
    static uint8_t frame[64000];
    for (int i = 0; i < 64000; ++i)
        frame[i] = static_cast<uint8_t>(i * 7 + i / 320);
    std::vector<platform::PortAccess> log;
    uint16_t latched[2] = {};
    std::vector<uint8_t> untouched[2];
    program.run([&] {
        enterPhotoScreen();
        platform::Vga& vga = platform::current().vga();
        for (int n = 0; n < 2; ++n) {
            if (n == 1) vga.setPortLog(&log);
            presentPhotoFrame(frame);
            vga.setPortLog(nullptr);
            latched[n] = vga.latchedStartAddress();
        }
    });
    // The first frame went to page 0 (on screen from the mode set), the
    // second to page 1, which the flip then shows.
    EXPECT_EQ(hiddenPageOffset, 2400);
    EXPECT_EQ(shownPageOffset, 21600);
    EXPECT_EQ(latched[0], 0);
    EXPECT_EQ(latched[1], 19200);
    const platform::Vga& vga = program.vga();
    for (uint16_t base : {uint16_t(0), uint16_t(19200)}) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t expected = y >= 30 && y < 230 ? frame[(y - 30) * 320 + x] : 0;
                ASSERT_EQ(pagePixel(vga, base, x, y), expected)
                    << "page base " << base << " (" << x << ", " << y << ")";
            }
    }
    // Four Map Mask writes, then the start address low byte before the high.
    const Writes expected = {{0x3C4, 0x02}, {0x3C5, 0x01}, {0x3C4, 0x02}, {0x3C5, 0x02},
                             {0x3C4, 0x02}, {0x3C5, 0x04}, {0x3C4, 0x02}, {0x3C5, 0x08},
                             {0x3D4, 0x0D}, {0x3D5, 0x00}, {0x3D4, 0x0C}, {0x3D5, 0x4B}};
    EXPECT_EQ(outsOf(log), expected);
}

TEST(PresentPhotoFrame, EndsAtTheStartOfAVerticalRetrace) {
    Program program;
    static uint8_t frame[64000];
    uint64_t framesBefore = 0, framesAfter = 0;
    bool inRetrace = false;
    program.run([&] {
        enterPhotoScreen();
        platform::Vga& vga = platform::current().vga();
        framesBefore = vga.frames();
        presentPhotoFrame(frame);
        presentPhotoFrame(frame);
        framesAfter = vga.frames();
        inRetrace = vga.inVerticalRetrace();
    });
    EXPECT_EQ(framesAfter - framesBefore, 2u) << "one display refresh per frame";
    EXPECT_TRUE(inRetrace);
}

TEST(WriteLinearToPage, FourPixelsPerByteColumnAndTheMapMaskLeftAtPlaneThree) {
    Program program;
    static uint8_t strip[320 * 10];
    for (int i = 0; i < 320 * 10; ++i)
        strip[i] = static_cast<uint8_t>(1 + i % 13 + i / 320);
    uint8_t mapMask = 0;
    program.run([&] {
        enterPhotoScreen();
        writeLinearToPage(strip, 10, 37600);
        mapMask = platform::current().vga().sequencer(2);
    });
    const platform::Vga& vga = program.vga();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t expected = y >= 230 ? strip[(y - 230) * 320 + x] : 0;
            ASSERT_EQ(pagePixel(vga, 19200, x, y), expected) << "(" << x << ", " << y << ")";
            ASSERT_EQ(pagePixel(vga, 0, x, y), 0);
        }
    EXPECT_EQ(mapMask, 0x08);
}

TEST(LeavePhotoScreen, BackInModeTwelveWithEveryColourBlack) {
    Program program;
    program.run([&] {
        enterPhotoScreen();
        vga::out(0x3C8, 0);
        for (int i = 0; i < 768; ++i)
            vga::out(0x3C9, 40); // a photo's colours
        leavePhotoScreen();
    });
    const platform::Vga& vga = program.vga();
    EXPECT_EQ(vga.geometry().layout, platform::ScreenLayout::Planar16);
    EXPECT_EQ(vga.geometry().height, 480);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(vga.dacEntry(i), (std::array<uint8_t, 3>{0, 0, 0})) << "DAC entry " << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(vga.attribute(i), i);
    EXPECT_FALSE(vga.displayDisabled());
}

} // namespace
