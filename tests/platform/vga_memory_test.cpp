#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "platform/vga.h"
#include "support/test_host.h"
#include "support/vga_sequences.h"

namespace {

class VgaMemory : public ::testing::Test {
  protected:
    test::TestHost host;
    platform::Machine machine{host};
    platform::Vga& vga = machine.vga();

    // Every plane byte set to its own marker, so that a stray store shows.
    void markPlanes() {
        for (int k = 0; k < 4; ++k) {
            test::selectPlanes(static_cast<uint8_t>(1 << k));
            vga::fillBytes(0, static_cast<uint8_t>(0xA0 + k), 0x10000);
        }
    }
};

TEST_F(VgaMemory, MapMaskSelectsThePlanesAStoreReachesAndTheOthersKeepTheirBytes) {
    bios::setVideoMode(0x12);
    for (uint8_t mask : {0x01, 0x02, 0x04, 0x08, 0x06, 0x0F, 0x00}) {
        SCOPED_TRACE(::testing::Message() << "Map Mask " << int(mask));
        markPlanes();
        test::selectPlanes(mask);
        vga::writeByte(100, 0x11);
        vga::writeWord(200, 0x3322);
        vga::fillBytes(300, 0x44, 3);
        const uint8_t source[2] = {0x55, 0x66};
        vga::copyBytes(400, source, 2);
        for (int k = 0; k < 4; ++k) {
            const bool selected = mask & (1 << k);
            const uint8_t old = static_cast<uint8_t>(0xA0 + k);
            EXPECT_EQ(vga.planeByte(k, 100), selected ? 0x11 : old) << "plane " << k;
            EXPECT_EQ(vga.planeByte(k, 200), selected ? 0x22 : old) << "plane " << k;
            EXPECT_EQ(vga.planeByte(k, 201), selected ? 0x33 : old) << "plane " << k;
            EXPECT_EQ(vga.planeByte(k, 302), selected ? 0x44 : old) << "plane " << k;
            EXPECT_EQ(vga.planeByte(k, 303), old) << "plane " << k;
            EXPECT_EQ(vga.planeByte(k, 401), selected ? 0x66 : old) << "plane " << k;
            EXPECT_EQ(vga.planeByte(k, 99), old) << "plane " << k;
        }
    }
}

TEST_F(VgaMemory, UnchainedPixelIsInPlaneXMod4AtRowTimes80PlusXDiv4) {
    test::enterUnchained320x240();
    struct Pixel {
        int page, x, y;
    };
    for (Pixel p : {Pixel{0, 0, 0}, Pixel{0, 1, 0}, Pixel{0, 319, 239}, Pixel{1, 6, 3},
                    Pixel{1, 0, 0}, Pixel{1, 317, 239}}) {
        const uint16_t offset = static_cast<uint16_t>(p.page * 0x4B00 + p.y * 80 + p.x / 4);
        test::selectPlanes(static_cast<uint8_t>(1 << (p.x % 4)));
        vga::writeByte(offset, 0x5A);
        EXPECT_EQ(vga.planeByte(p.x % 4, offset), 0x5A);
    }
}

TEST_F(VgaMemory, ChainFourInMode13hSpreadsConsecutiveBytesOverThePlanes) {
    bios::setVideoMode(0x13);
    for (uint16_t a : {0, 1, 2, 3, 4, 321, 63999})
        vga::writeByte(a, static_cast<uint8_t>(a | 1));
    for (uint16_t a : {0, 1, 2, 3, 4, 321, 63999})
        EXPECT_EQ(vga.planeByte(a & 3, static_cast<uint16_t>(a & ~3)), static_cast<uint8_t>(a | 1))
            << "address " << a;
}

TEST_F(VgaMemory, OffsetsWrapAt64KAsASegmentOffsetDoes) {
    bios::setVideoMode(0x12);
    markPlanes();
    test::selectPlanes(0x01);
    vga::writeWord(0xFFFF, 0xBBAA);
    EXPECT_EQ(vga.planeByte(0, 0xFFFF), 0xAA);
    EXPECT_EQ(vga.planeByte(0, 0x0000), 0xBB);

    vga::fillBytes(0xFFFE, 0x77, 4);
    EXPECT_EQ(vga.planeByte(0, 0xFFFE), 0x77);
    EXPECT_EQ(vga.planeByte(0, 0x0001), 0x77);
    EXPECT_EQ(vga.planeByte(0, 0x0002), 0xA0);

    // A count of a whole segment and more goes round and overwrites its own start.
    std::vector<uint8_t> ramp(65536 + 2);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i / 256);
    vga::copyBytes(0x8000, ramp.data(), static_cast<uint32_t>(ramp.size()));
    EXPECT_EQ(vga.planeByte(0, 0x8000), ramp[65536]);
    EXPECT_EQ(vga.planeByte(0, 0x8001), ramp[65537]);
    EXPECT_EQ(vga.planeByte(0, 0x8002), ramp[2]);
    EXPECT_EQ(vga.planeByte(0, 0x7FFF), ramp[65535]);

    vga::fillWords(0xFFFF, 0x0201, 32768);
    EXPECT_EQ(vga.planeByte(0, 0xFFFF), 0x01);
    EXPECT_EQ(vga.planeByte(0, 0x0000), 0x02);
    EXPECT_EQ(vga.planeByte(0, 0x1235), 0x01);
}

TEST_F(VgaMemory, StoresUnderAnotherWriteModeGoThroughTheGraphicsController) {
    bios::setVideoMode(0x12);
    markPlanes();
    test::selectPlanes(0x0F);
    vga::outw(0x3CE, 0x0500); // set/reset value 5: planes 0 and 2
    vga::outw(0x3CE, 0x0F01); // enable set/reset on every plane
    vga::writeByte(10, 0x12);
    EXPECT_EQ(vga.planeByte(0, 10), 0xFF);
    EXPECT_EQ(vga.planeByte(1, 10), 0x00);
    EXPECT_EQ(vga.planeByte(2, 10), 0xFF);
    EXPECT_EQ(vga.planeByte(3, 10), 0x00);
    vga::outw(0x3CE, 0x0001);
    vga::outw(0x3CE, 0x0F08); // bit mask: only the low four bits from the data
    vga::writeByte(11, 0xFF);
    EXPECT_EQ(vga.planeByte(0, 11), 0x0F); // the latches, never loaded by a read, give 0
}

} // namespace
