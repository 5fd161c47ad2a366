// Each layout is checked pixel by pixel against a plain reading of the
// memory layout it is meant to have, on a small busy pattern.
#include <gtest/gtest.h>

#include <memory>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/text_font.h"
#include "platform/vga.h"
#include "support/test_host.h"
#include "support/vga_sequences.h"

namespace {

class VgaScanout : public ::testing::Test {
  protected:
    test::TestHost host;
    platform::Machine machine{host};
    platform::Vga& vga = machine.vga();
    std::unique_ptr<platform::Picture> picture = std::make_unique<platform::Picture>();

    uint32_t shown(int dacIndex) const {
        const auto c = vga.dacEntry(dacIndex);
        auto level = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
        return level(c[0]) << 16 | level(c[1]) << 8 | level(c[2]);
    }
    uint32_t at(int x, int y) const { return picture->pixels[y * picture->width + x]; }

    // A DAC where every entry differs from every other.
    void distinctDac() {
        vga::out(0x3C8, 0);
        for (int i = 0; i < 256; ++i) {
            vga::out(0x3C9, static_cast<uint8_t>(i & 0x3F));
            vga::out(0x3C9, static_cast<uint8_t>(i >> 2));
            vga::out(0x3C9, static_cast<uint8_t>(63 - (i & 0x3F)));
        }
    }
    static uint8_t pattern(int k, int i) {
        return static_cast<uint8_t>((i * 37 + k * 91) ^ (i >> 3));
    }
    void fillPlanes() {
        for (int k = 0; k < 4; ++k) {
            test::selectPlanes(static_cast<uint8_t>(1 << k));
            for (int i = 0; i < 0x10000; ++i)
                vga::writeByte(static_cast<uint16_t>(i), pattern(k, i));
        }
    }
};

TEST_F(VgaScanout, Mode12hShowsBit7MinusXMod8OfEachPlaneThroughAttributeThenDac) {
    bios::setVideoMode(0x12);
    distinctDac();
    // A palette other than the identity, so that skipping it shows.
    vga::in(0x3DA);
    for (int n = 0; n < 16; ++n) {
        vga::out(0x3C0, static_cast<uint8_t>(n));
        vga::out(0x3C0, static_cast<uint8_t>(n * 3 + 1));
    }
    vga::out(0x3C0, 0x20);
    fillPlanes();
    machine.scanout(*picture);
    ASSERT_EQ(picture->width, 640);
    ASSERT_EQ(picture->height, 480);
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; ++x) {
            const int byte = y * 80 + x / 8;
            int colour = 0;
            for (int k = 0; k < 4; ++k)
                colour |= ((pattern(k, byte) >> (7 - x % 8)) & 1) << k;
            ASSERT_EQ(at(x, y), shown(colour * 3 + 1)) << x << "," << y;
        }
}

TEST_F(VgaScanout, PhotoScreenShowsEachUnchainedRowOnceFromTheLatchedPage) {
    test::enterUnchained320x240();
    distinctDac();
    fillPlanes();
    for (uint16_t start : {0x0000, 0x4B00}) {
        test::setStartAddress(start);
        vga::waitRetraceStart();
        machine.scanout(*picture);
        ASSERT_EQ(picture->width, 320);
        ASSERT_EQ(picture->height, 240);
        for (int y = 0; y < 240; y += 3)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(at(x, y), shown(pattern(x % 4, start + y * 80 + x / 4)))
                    << x << "," << y << " start " << start;
    }
}

// Lines made of the same plane bytes are drawn once and copied: a line that
// differs from the one above in a single byte of a single plane must show it.
TEST_F(VgaScanout, UnchainedLineDifferingFromTheLineAboveInOneByteShowsIt) {
    test::enterUnchained320x240();
    distinctDac();
    struct Change {
        int plane, line, column;
    };
    for (const Change change : {Change{0, 1, 0}, Change{3, 1, 79}, Change{1, 120, 40},
                                Change{2, 239, 79}, Change{3, 239, 0}}) {
        for (int k = 0; k < 4; ++k) {
            test::selectPlanes(static_cast<uint8_t>(1 << k));
            for (int y = 0; y < 240; ++y)
                for (int c = 0; c < 80; ++c)
                    vga::writeByte(static_cast<uint16_t>(y * 80 + c), pattern(k, c));
        }
        test::selectPlanes(static_cast<uint8_t>(1 << change.plane));
        const uint8_t odd = static_cast<uint8_t>(pattern(change.plane, change.column) + 1);
        vga::writeByte(static_cast<uint16_t>(change.line * 80 + change.column), odd);
        test::setStartAddress(0);
        vga::waitRetraceStart();
        machine.scanout(*picture);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool changed = y == change.line && x == change.column * 4 + change.plane;
                ASSERT_EQ(at(x, y), shown(changed ? odd : pattern(x % 4, x / 4)))
                    << x << "," << y << " plane " << change.plane;
            }
    }
}

TEST_F(VgaScanout, PlainMode13hShowsLinearChainFourMemory) {
    bios::setVideoMode(0x13);
    distinctDac();
    for (int a = 0; a < 64000; ++a)
        vga::writeByte(static_cast<uint16_t>(a), pattern(0, a));
    machine.scanout(*picture);
    ASSERT_EQ(picture->width, 320);
    ASSERT_EQ(picture->height, 200);
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(at(x, y), shown(pattern(0, y * 320 + x))) << x << "," << y;
}

TEST_F(VgaScanout, TextModeDrawsGlyphCellsOfNineBySixteen) {
    // Power-on leaves mode 03h with a blank screen and the cursor at 0,0.
    const uint8_t text[] = {'\r', '\n', 'A', 0xC4, 0xB3, '$'};
    dos::printString(text);
    machine.scanout(*picture);
    ASSERT_EQ(picture->width, 720);
    ASSERT_EQ(picture->height, 400);
    const uint32_t fore = shown(0x07); // attribute 07h: light grey on black
    const uint32_t back = shown(0x00);
    for (int column = 0; column < 3; ++column) {
        const uint8_t ch = text[2 + column];
        for (int line = 0; line < 16; ++line)
            for (int dot = 0; dot < 9; ++dot) {
                const int x = column * 9 + dot;
                const int y = 16 + line;
                const uint8_t bits = platform::TextFont[ch][line];
                // Only C0h..DFh carry their eighth dot into the ninth.
                const bool lit =
                    dot < 8 ? (bits >> (7 - dot)) & 1 : (ch >= 0xC0 && ch <= 0xDF) && (bits & 1);
                ASSERT_EQ(at(x, y), lit ? fore : back)
                    << "char " << int(ch) << " " << dot << "," << line;
            }
    }
    EXPECT_EQ(machine.bios().cursorRow(), 1);
    EXPECT_EQ(machine.bios().cursorColumn(), 3);
}

TEST_F(VgaScanout, TextCursorBlinksOnScanLines13And14OfItsCell) {
    const uint8_t text[] = {'a', 'b', '$'};
    dos::printString(text);
    const int x = 2 * 9; // the cell behind "ab"
    auto cursorLit = [&] {
        machine.scanout(*picture);
        bool lit = true;
        for (int dot = 0; dot < 9; ++dot)
            for (int line : {13, 14})
                lit = lit && at(x + dot, line) == shown(0x07);
        return lit && at(x, 12) == shown(0x00);
    };
    EXPECT_TRUE(cursorLit());
    for (int i = 0; i < 8; ++i)
        vga::waitRetraceStart();
    EXPECT_TRUE(machine.pictureChanged()); // the blink alone changes the picture
    EXPECT_FALSE(cursorLit());
    for (int i = 0; i < 8; ++i)
        vga::waitRetraceStart();
    EXPECT_TRUE(cursorLit());
}

TEST_F(VgaScanout, ScreenOffAndPaletteLoadShowNoPicture) {
    bios::setVideoMode(0x12);
    distinctDac();
    fillPlanes();
    vga::out(0x3C4, 0x01);
    vga::out(0x3C5, static_cast<uint8_t>(vga::in(0x3C5) | 0x20));
    machine.scanout(*picture);
    EXPECT_EQ(picture->width, 640); // the mode's size still
    for (int i = 0; i < 640 * 480; i += 997)
        ASSERT_EQ(picture->pixels[i], 0u);

    vga::out(0x3C5, static_cast<uint8_t>(vga::in(0x3C5) & ~0x20));
    vga::in(0x3DA);
    vga::out(0x3C0, 0x11); // overscan register, palette address source clear
    vga::out(0x3C0, 0x09);
    machine.scanout(*picture);
    for (int i = 0; i < 640 * 480; i += 997)
        ASSERT_EQ(picture->pixels[i], shown(0x09));
}

TEST_F(VgaScanout, SixBitDacLevelsWidenToEightBits) {
    bios::setVideoMode(0x13);
    vga::out(0x3C8, 1);
    for (uint8_t v : {63, 32, 1})
        vga::out(0x3C9, v);
    vga::writeByte(0, 1);
    machine.scanout(*picture);
    EXPECT_EQ(picture->pixels[0], 0xFF8204u);
}

TEST_F(VgaScanout, PictureChangedFollowsMemoryDacAndDisplayRegisters) {
    bios::setVideoMode(0x12);
    machine.scanout(*picture);
    EXPECT_FALSE(machine.pictureChanged());
    test::selectPlanes(0x01); // what later stores reach is not what shows
    EXPECT_FALSE(machine.pictureChanged());
    vga::writeWord(10, 0x1234);
    EXPECT_TRUE(machine.pictureChanged());
    machine.scanout(*picture);
    vga::writeWord(12, 0x1234); // the fast path after a scanout still counts
    EXPECT_TRUE(machine.pictureChanged());
    machine.scanout(*picture);
    vga::out(0x3C8, 3);
    vga::out(0x3C9, 9);
    EXPECT_TRUE(machine.pictureChanged());
    machine.scanout(*picture);
    vga::outw(0x3D4, 0x1013); // offset register
    EXPECT_TRUE(machine.pictureChanged());
}

} // namespace
