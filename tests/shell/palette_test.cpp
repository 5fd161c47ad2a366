// The palette and screen services, checked on the port writes they make:
// every fade pass starts at a retrace and writes all 48 values from entry 0.
#include "program_fixture.h"
#include "support/case_names.h"

#include <algorithm>
#include <array>

#include "dataset/data.h"
#include "platform/bios.h"
#include "platform/vga.h"

namespace {

using fixture::Program;

constexpr uint16_t RetraceMark = 0xFFFF; // put into the port log at every retrace

// The DAC writes of a fade, one pass per retrace.
struct FadePasses {
    std::vector<std::vector<uint8_t>> passes; // the 3C9h values written after each retrace
    bool wellFormed = true;                   // each pass: 3C8h = 0, then 48 values, nothing else
};

FadePasses splitIntoPasses(const std::vector<platform::PortAccess>& log) {
    FadePasses result;
    bool indexSet = false;
    for (const platform::PortAccess& a : log) {
        if (a.port == RetraceMark) {
            if (!result.passes.empty() && result.passes.back().size() != 48)
                result.wellFormed = false;
            result.passes.emplace_back();
            indexSet = false;
        } else if (a.port == 0x3C8) {
            if (result.passes.empty() || indexSet || a.value != 0) result.wellFormed = false;
            indexSet = true;
        } else if (a.port == 0x3C9) {
            if (!indexSet) result.wellFormed = false;
            result.passes.back().push_back(a.value);
        } else {
            result.wellFormed = false;
        }
    }
    if (!result.passes.empty() && result.passes.back().size() != 48) result.wellFormed = false;
    return result;
}

enum class Fade { Out, In };

struct FadeCase {
    const char* name;
    Fade direction;
    const uint8_t* palette;
    size_t retraces;
    friend void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }
};

const uint8_t Black[48] = {};

class FadeTest : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FadeTest, OneLevelPerRetraceForEveryComponent) {
    const FadeCase& c = GetParam();
    Program program;
    std::vector<platform::PortAccess> log;
    program.host.everyRetrace = [&](platform::Machine&, uint64_t) {
        log.push_back({RetraceMark, 0, false});
    };
    std::array<uint8_t, 48> working{};
    std::array<std::array<uint8_t, 3>, 16> dac{};
    program.run([&] {
        bios::setVideoMode(0x12);
        platform::current().vga().setPortLog(&log);
        if (c.direction == Fade::Out)
            fadeOut(c.palette);
        else
            fadeIn(c.palette);
        platform::current().vga().setPortLog(nullptr);
        std::copy(workingPalette, workingPalette + 48, working.begin());
        for (int i = 0; i < 16; ++i)
            dac[i] = platform::current().vga().dacEntry(i);
    });
    const FadePasses fade = splitIntoPasses(log);
    EXPECT_TRUE(fade.wellFormed);
    ASSERT_EQ(fade.passes.size(), c.retraces);
    for (size_t k = 0; k < fade.passes.size(); ++k)
        for (int i = 0; i < 48; ++i) {
            const int step = static_cast<int>(k) + 1;
            const int expected = c.direction == Fade::Out ? std::max(c.palette[i] - step, 0)
                                                          : std::min<int>(step, c.palette[i]);
            ASSERT_EQ(fade.passes[k][i], expected) << "pass " << k << ", byte " << i;
        }
    const uint8_t* target = c.direction == Fade::Out ? Black : c.palette;
    EXPECT_TRUE(std::equal(working.begin(), working.end(), target));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dac[i],
                  (std::array<uint8_t, 3>{target[3 * i], target[3 * i + 1], target[3 * i + 2]}))
            << "DAC entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Palettes, FadeTest,
                         ::testing::Values(FadeCase{"MenuOut", Fade::Out, data::MenuPalette, 39},
                                           FadeCase{"MenuIn", Fade::In, data::MenuPalette, 39},
                                           FadeCase{"TextOut", Fade::Out, data::TextPalette, 53},
                                           FadeCase{"TextIn", Fade::In, data::TextPalette, 53},
                                           FadeCase{"BlackOut", Fade::Out, Black, 1}),
                         test::caseName);

TEST(FadeIn, TextPaletteKeepsEntriesSevenAndFifteenBlackInEveryPass) {
    Program program;
    std::vector<platform::PortAccess> log;
    program.host.everyRetrace = [&](platform::Machine&, uint64_t) {
        log.push_back({RetraceMark, 0, false});
    };
    program.run([&] {
        bios::setVideoMode(0x12);
        platform::current().vga().setPortLog(&log);
        fadeIn(data::TextPalette);
        platform::current().vga().setPortLog(nullptr);
    });
    const FadePasses fade = splitIntoPasses(log);
    ASSERT_FALSE(fade.passes.empty());
    for (const std::vector<uint8_t>& pass : fade.passes)
        for (int entry : {7, 15})
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(pass.at(3 * entry + c), 0);
}

TEST(LoadPalette16, ThenClearDacLeavesTheIdentityMappingAndEveryColourBlack) {
    Program program;
    std::vector<platform::PortAccess> log;
    program.run([&] {
        bios::setVideoMode(0x12); // the BIOS palette maps 6 to 14h and 8..15 to 38h..3Fh
        platform::current().vga().setPortLog(&log, true);
        loadPalette16(data::MenuPalette);
        clearDac();
        platform::current().vga().setPortLog(nullptr);
    });
    const platform::Vga& vga = program.vga();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(vga.attribute(i), i) << "attribute palette " << i;
    EXPECT_EQ(vga.attributeIndex() & 0x20, 0x20) << "the palette is in use again";
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(vga.dacEntry(i), (std::array<uint8_t, 3>{0, 0, 0})) << "DAC entry " << i;

    // The attribute controller sees index n, value n from 15 down, then 20h,
    // after one read of 3DAh that puts its flip-flop on "index".
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), (platform::PortAccess{0x3DA, log.front().value, true}));
    std::vector<uint8_t> expected;
    for (int n = 15; n >= 0; --n)
        expected.insert(expected.end(), {uint8_t(n), uint8_t(n)});
    expected.push_back(0x20);
    EXPECT_EQ(test::writesTo(log, 0x3C0), expected);
    EXPECT_EQ(test::writesTo(log, 0x3C8), (std::vector<uint8_t>{0, 0}));
    std::vector<uint8_t> dacWrites(data::MenuPalette, data::MenuPalette + 48);
    dacWrites.resize(48 + 768, 0);
    EXPECT_EQ(test::writesTo(log, 0x3C9), dacWrites);
}

TEST(ScreenOffOn, ToggleOnlyTheScreenDisableBit) {
    Program program;
    uint8_t before = 0, off = 0, on = 0, indexAfter = 0;
    program.run([&] {
        bios::setVideoMode(0x12);
        platform::Vga& vga = platform::current().vga();
        before = vga.sequencer(1);
        screenOff();
        off = vga.sequencer(1);
        screenOn();
        on = vga.sequencer(1);
        indexAfter = vga.sequencerIndex();
    });
    EXPECT_EQ(off, before | 0x20);
    EXPECT_EQ(on, before & 0xDF);
    EXPECT_EQ(indexAfter, 0x01);
}

} // namespace
