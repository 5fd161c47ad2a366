#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/bios.h"
#include "platform/vga.h"
#include "support/test_host.h"
#include "support/vga_sequences.h"

namespace {

class VgaTiming : public ::testing::Test {
  protected:
    test::TestHost host;
    platform::Machine machine{host};
    platform::Vga& vga = machine.vga();

    int64_t measuredPeriod() {
        vga::waitRetraceStart();
        const int64_t first = machine.timePicoseconds();
        vga::waitRetraceStart();
        return machine.timePicoseconds() - first;
    }
};

struct TimingCase {
    const char* name;
    std::function<void()> enter;
    double dotClockHz;
    int dotsPerLine;
    int lines;
};

TEST_F(VgaTiming, FramePeriodFollowsTheRegisters) {
    const TimingCase cases[] = {
        {"mode 12h", [] { bios::setVideoMode(0x12); }, 25.175e6, 800, 525},
        {"photo screen", [] { test::enterUnchained320x240(); }, 25.175e6, 800, 527},
        {"text mode", [] { bios::setVideoMode(0x03); }, 28.322e6, 900, 449},
        {"plain mode 13h", [] { bios::setVideoMode(0x13); }, 25.175e6, 800, 449},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.enter();
        const double seconds = c.dotsPerLine * c.lines / c.dotClockHz;
        EXPECT_NEAR(static_cast<double>(measuredPeriod()), seconds * 1e12, 1.0);
        EXPECT_NEAR(machine.refreshRate(), 1 / seconds, 1e-6);
    }
    bios::setVideoMode(0x12);
    EXPECT_NEAR(machine.refreshRate(), 59.94, 0.005);
}

TEST_F(VgaTiming, PollingInputStatusEndsAtTheRetraceAndAtActiveDisplay) {
    bios::setVideoMode(0x12);
    const uint64_t retraces = host.retraces;
    int reads = 0;
    while (vga::in(0x3DA) & 0x08)
        ++reads;
    while (!(vga::in(0x3DA) & 0x08))
        ++reads;
    EXPECT_EQ(host.retraces, retraces + 1);
    EXPECT_TRUE(vga.inVerticalRetrace());
    // About a microsecond a read: a frame of 16.7 ms is some 16,700 of them.
    EXPECT_GT(reads, 100);
    EXPECT_LT(reads, 17'000);

    // In the retrace the display is off; polling bit 0 waits for the next frame's first line.
    EXPECT_TRUE(vga::in(0x3DA) & 0x01);
    reads = 0;
    while (vga::in(0x3DA) & 0x01)
        ++reads;
    EXPECT_GT(reads, 500); // the rest of the blanking: some 33 lines of 32 microseconds
    EXPECT_FALSE(vga.displayDisabled());
}

TEST_F(VgaTiming, BeamWaitsEndWhereThePollingLoopsWould) {
    bios::setVideoMode(0x12);
    vga::waitRetraceStart();
    EXPECT_TRUE(vga.inVerticalRetrace());
    const int64_t retraceAt = machine.timePicoseconds();
    vga::waitDisplayActive();
    EXPECT_FALSE(vga.displayDisabled());
    // From line 490 to the next frame's line 0: 35 lines of 800 dots.
    EXPECT_NEAR(static_cast<double>(machine.timePicoseconds() - retraceAt),
                35 * 800 / 25.175e6 * 1e12, 1.0);
    const int64_t activeAt = machine.timePicoseconds();
    vga::waitDisplayActive(); // already active: no time passes
    EXPECT_EQ(machine.timePicoseconds(), activeAt);
    // A wait started in the retrace goes on to the next one, not this one.
    vga::waitRetraceStart();
    const uint64_t frame = machine.frame();
    vga::waitRetraceStart();
    EXPECT_EQ(machine.frame(), frame + 1);
}

TEST_F(VgaTiming, EveryRetraceReachesTheHostWithConsecutiveFrameNumbers) {
    std::vector<uint64_t> frames;
    host.everyRetrace = [&](platform::Machine& m, uint64_t frame) {
        frames.push_back(frame);
        EXPECT_EQ(m.frame(), frame + 1);
    };
    for (int i = 0; i < 3; ++i)
        vga::waitRetraceStart();
    bios::setVideoMode(0x12);
    for (int i = 0; i < 3; ++i)
        vga::waitRetraceStart();
    EXPECT_EQ(frames, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(VgaTiming, AModeChangeMidFrameGoesOnWithTheNewTiming) {
    bios::setVideoMode(0x12);
    vga::waitRetraceStart();
    machine.advanceTo(machine.timePicoseconds() + 16'000'000'000); // beyond a text frame's length
    bios::setVideoMode(0x03);
    const int64_t textPeriod = static_cast<int64_t>(900 * 449 / 28.322e6 * 1e12 + 0.5);
    const int64_t before = machine.timePicoseconds();
    vga::waitRetraceStart();
    EXPECT_LE(machine.timePicoseconds() - before, textPeriod);
    EXPECT_NEAR(static_cast<double>(measuredPeriod()), static_cast<double>(textPeriod), 1.0);
}

TEST_F(VgaTiming, ATimingWithoutARetraceLineStillEndsItsWaits) {
    vga::out(0x3D4, 0x11);
    vga::out(0x3D5, 0x00);    // unprotect
    vga::outw(0x3D4, 0x0506); // vertical total 0105h + 2 lines (overflow from text mode)
    vga::outw(0x3D4, 0xFF10); // retrace start far beyond it
    vga::outw(0x3D4, 0x8407); // overflow: retrace start bits 8 and 9
    const uint64_t frame = machine.frame();
    vga::waitRetraceStart();
    vga::waitDisplayActive();
    EXPECT_EQ(machine.frame(), frame + 1);
}

} // namespace
