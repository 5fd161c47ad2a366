#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/vga.h"
#include "support/test_host.h"

namespace {

class Keyboard : public ::testing::Test {
  protected:
    test::TestHost host;
    platform::Machine machine{host};
    Keyboard() { host.stopWhenScriptEnds = false; }
};

TEST_F(Keyboard, FifteenKeysWaitAndTheSixteenthIsDropped) {
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(machine.pressKey(static_cast<uint8_t>(0x10 + i), 0));
    EXPECT_FALSE(machine.pressKey(0x01, 0x1B));
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(bios::scanCode(bios::takeKey()), 0x10 + i);
    EXPECT_FALSE(bios::keyWaiting());
    EXPECT_TRUE(machine.pressKey(0x01, 0x1B)); // room again once taken
}

TEST_F(Keyboard, FlushEmptiesTheBuffer) {
    machine.pressKey(0x1C, 0x0D);
    machine.pressKey(0x50, 0x00);
    dos::flushKeyboard();
    EXPECT_FALSE(bios::keyWaiting());
}

TEST_F(Keyboard, KeyWaitingAsksTheHostOnceWhenEmptyAndLeavesTheKeyQueued) {
    EXPECT_FALSE(bios::keyWaiting());
    EXPECT_EQ(host.keysWanted, 1);
    host.type(test::key::Down);
    EXPECT_TRUE(bios::keyWaiting());
    EXPECT_TRUE(bios::keyWaiting());
    EXPECT_EQ(host.keysWanted, 2); // the second look found the key and asked no one
    EXPECT_EQ(bios::takeKey(), test::key::Down);
}

TEST_F(Keyboard, WaitingForAKeyLetsFramesPassUntilTheHostTypesOne) {
    host.whenKeyWanted = [](platform::Machine& m) {
        if (m.frame() == 5) m.pressKey(0x01, 0x1B);
    };
    EXPECT_EQ(bios::waitKey(), 0x011B);
    EXPECT_EQ(host.retraces, 5u);
    EXPECT_EQ(host.keysWanted, 6);
}

TEST(Bios, ModeSetClearsMemoryAndLoadsTheDefaultPalettes) {
    test::TestHost host;
    platform::Machine machine(host);
    platform::Vga& adapter = machine.vga();
    bios::setVideoMode(0x12);
    vga::outw(0x3C4, 0x0F02);
    vga::fillBytes(0, 0xFF, 0x10000);
    bios::setVideoMode(0x12);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(adapter.planeByte(k, 1234), 0) << k;
    EXPECT_EQ(adapter.dacEntry(adapter.attribute(6)), (std::array<uint8_t, 3>{42, 21, 0})); // brown
    EXPECT_EQ(adapter.dacEntry(adapter.attribute(15)), (std::array<uint8_t, 3>{63, 63, 63}));
    bios::setVideoMode(0x13);
    EXPECT_EQ(adapter.dacEntry(31), (std::array<uint8_t, 3>{63, 63, 63})); // top of the grey ramp
    EXPECT_EQ(adapter.dacEntry(32), (std::array<uint8_t, 3>{0, 0, 63}));   // the hues start at blue
    EXPECT_EQ(adapter.dacEntry(248), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(adapter.graphics(5) & 0x03, 0); // write mode 0, bit mask FFh, set/reset off
    EXPECT_EQ(adapter.graphics(8), 0xFF);
    EXPECT_EQ(adapter.graphics(1), 0x00);
}

} // namespace
