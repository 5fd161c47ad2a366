#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/bios.h"
#include "platform/vga.h"
#include "support/test_host.h"
#include "support/vga_sequences.h"

namespace {

class VgaRegisters : public ::testing::Test {
  protected:
    test::TestHost host;
    platform::Machine machine{host};
    platform::Vga& vga = machine.vga();
};

TEST_F(VgaRegisters, DacIndexAdvancesAfterEveryThirdByteAndWraps) {
    vga::out(0x3C8, 0xFE);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (size_t i = 0; i < sizeof bytes; ++i) {
        vga::out(0x3C9, bytes[i]);
        EXPECT_EQ(vga.dacWriteIndex(), i < 2 ? 0xFE : i < 5 ? 0xFF : 0x00) << "after byte " << i;
    }
    EXPECT_EQ(vga.dacEntry(0xFE), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(vga.dacEntry(0xFF), (std::array<uint8_t, 3>{4, 5, 6}));
    EXPECT_EQ(vga.dacEntry(0x00)[0], 7);
    EXPECT_EQ(vga.dacEntry(0x00)[1], 8);
    // A new write index starts a new colour at red.
    vga::out(0x3C8, 0x10);
    vga::out(0x3C9, 0x7F); // only six bits reach the DAC
    EXPECT_EQ(vga.dacEntry(0x10)[0], 0x3F);
}

TEST_F(VgaRegisters, ReadingInputStatusResetsTheAttributeFlipFlop) {
    vga::in(0x3DA);
    vga::out(0x3C0, 0x05); // index 5, palette address source clear
    EXPECT_TRUE(vga.attributeExpectsData());
    vga::in(0x3DA);        // back to the index
    vga::out(0x3C0, 0x03); // so this is an index, not register 5's value
    vga::out(0x3C0, 0x2A);
    EXPECT_EQ(vga.attribute(0x03), 0x2A);
    EXPECT_EQ(vga.attribute(0x05), 0x05); // the mode set's value, untouched
    EXPECT_FALSE(vga.attributeExpectsData());
    vga::out(0x3C0, 0x20);
    EXPECT_EQ(vga.attributeIndex() & 0x20, 0x20);
}

TEST_F(VgaRegisters, CrtcRegisters0To7IgnoreWritesWhileProtected) {
    bios::setVideoMode(0x12); // leaves bit 7 of 11h set
    const std::vector<uint8_t> before = [&] {
        std::vector<uint8_t> v;
        for (int i = 0; i < 8; ++i)
            v.push_back(vga.crtc(i));
        return v;
    }();
    for (int index = 0; index < 8; ++index)
        vga::outw(0x3D4, static_cast<uint16_t>(0xEF00 | index));
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(vga.crtc(index), before[index]) << index;
    // Of the overflow register only the line compare bit stays writable.
    EXPECT_EQ(vga.crtc(7), (before[7] & ~0x10) | (0xEF & 0x10));
    vga::outw(0x3D4, 0x5509); // beyond the protected range
    EXPECT_EQ(vga.crtc(9), 0x55);

    vga::out(0x3D4, 0x11);
    vga::out(0x3D5, static_cast<uint8_t>(vga::in(0x3D5) & 0x7F));
    vga::outw(0x3D4, 0x0D06);
    EXPECT_EQ(vga.crtc(6), 0x0D);
}

TEST_F(VgaRegisters, UnknownPortsReadFFAndIgnoreWrites) {
    for (uint16_t port : {0x0000, 0x0060, 0x03B5, 0x03D0, 0x03D8, 0x0220, 0xFFFF}) {
        vga::out(port, 0x12);
        EXPECT_EQ(vga::in(port), 0xFF) << std::hex << port;
    }
    // Indices past a register file answer FFh too and change nothing.
    vga::out(0x3C4, 0x07);
    vga::out(0x3C5, 0x00);
    EXPECT_EQ(vga::in(0x3C5), 0xFF);
    vga::out(0x3D4, 0x30);
    EXPECT_EQ(vga::in(0x3D5), 0xFF);
}

TEST_F(VgaRegisters, OutwWritesTheLowByteToThePortAndTheHighByteToTheNext) {
    std::vector<platform::PortAccess> log;
    vga.setPortLog(&log);
    vga::outw(0x3C4, 0x0F02);
    vga.setPortLog(nullptr);
    EXPECT_EQ(log, (std::vector<platform::PortAccess>{{0x3C4, 0x02, false}, {0x3C5, 0x0F, false}}));
    EXPECT_EQ(vga.sequencer(2), 0x0F);
}

TEST_F(VgaRegisters, NewStartAddressTakesEffectOnlyAtTheNextRetrace) {
    test::enterUnchained320x240();
    vga::waitRetraceStart();
    vga::waitDisplayActive();
    test::setStartAddress(0x4B00);
    EXPECT_EQ(vga.startAddress(), 0x4B00);
    EXPECT_EQ(vga.latchedStartAddress(), 0x0000);
    vga::in(0x3DA); // a few microseconds pass: still the same frame
    EXPECT_EQ(vga.latchedStartAddress(), 0x0000);
    const uint64_t frame = machine.frame();
    vga::waitRetraceStart();
    EXPECT_EQ(machine.frame(), frame + 1);
    EXPECT_EQ(vga.latchedStartAddress(), 0x4B00);
}

} // namespace

namespace {

// Whatever the program writes, the adapter keeps going: each of the
// adapter's ports with any value, stores anywhere, waits and scanouts in between.
TEST(VgaRobustness, AnyRegisterValuesLeaveScanoutAndWaitsWorking) {
    test::TestHost host;
    host.maxFrames = 0;
    platform::Machine machine(host);
    auto picture = std::make_unique<platform::Picture>();
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        return seed >> 8;
    };
    const uint16_t ports[] = {0x3C0, 0x3C2, 0x3C4, 0x3C5, 0x3C6, 0x3C7, 0x3C8, 0x3C9,
                              0x3CE, 0x3CF, 0x3D4, 0x3D5, 0x3B4, 0x3B5, 0x3DA, 0x3BA};
    for (int round = 0; round < 300; ++round) {
        for (int i = 0; i < 60; ++i)
            vga::out(ports[next() % 16], static_cast<uint8_t>(next()));
        for (int i = 0; i < 20; ++i)
            vga::writeWord(static_cast<uint16_t>(next()), static_cast<uint16_t>(next()));
        vga::fillBytes(static_cast<uint16_t>(next()), 0x5A, next() % 70000);
        const uint64_t frame = machine.frame();
        vga::waitRetraceStart();
        ASSERT_EQ(machine.frame(), frame + 1);
        vga::waitDisplayActive();
        vga::in(static_cast<uint16_t>(ports[next() % 16]));
        machine.scanout(*picture);
        ASSERT_GE(picture->width, 1);
        ASSERT_LE(picture->width, platform::Picture::MaxWidth);
        ASSERT_GE(picture->height, 1);
        ASSERT_LE(picture->height, platform::Picture::MaxHeight);
        if (round % 50 == 0) bios::setVideoMode(static_cast<uint8_t>(next()));
    }
}

} // namespace
