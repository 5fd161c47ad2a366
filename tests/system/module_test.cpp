// A bad or unusual module, end to end. A module that cannot be loaded ends
// the run at once with one of the two messages on a cleared text screen and
// exit code 0, and the platform says on standard error what was really wrong;
// every kind of module the player accepts plays.
#include "support/case_names.h"
#include "system_fixture.h"

#include "platform/bios_model.h"
#include "platform/machine.h"
#include "shell/shell.h"
#include "support/test_host.h"

namespace {

using namespace sys;

const std::string NotFound = "    File or path not found!";
const std::string NoMemory = "    Not enough memory!";

struct RefusedModule {
    const char* name;
    bool present;
    Bytes bytes;
    std::string message;
    std::string diagnostic;
};

Bytes cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Thirty-one samples of 128 KB each claimed in the header: more than the card's 1 MB.
Bytes samplesBeyondTheCard() {
    Bytes mod = module("M.K.", 4);
    for (int s = 0; s < 31; ++s) {
        mod[20 + 30 * s + 22] = 0xFF;
        mod[20 + 30 * s + 23] = 0xFF;
    }
    return mod;
}

std::vector<RefusedModule> refusedModules() {
    const std::string text = "This is a letter, not a tune. It goes on for a while.\n";
    Bytes letter;
    while (letter.size() < 4000)
        letter.insert(letter.end(), text.begin(), text.end());
    const Bytes sample = sampleFile("amu-liz.mod");
    const std::string xmHead = "Extended Module: system test tune";
    Bytes xm(xmHead.begin(), xmHead.end());
    xm.resize(4000, 0);
    return {
        {"Missing", false, {}, NotFound, "music: cannot open amu-liz.mod"},
        {"Empty", true, {}, NotFound, "music: amu-liz.mod is not a MOD module"},
        {"NotAMod", true, letter, NotFound, "music: amu-liz.mod is not a MOD module"},
        {"AnXmModule", true, xm, NotFound,
         "music: amu-liz.mod is an XM module; the sound card player takes MOD only"},
        {"CutShort", true, cut(sample, sample.size() / 2), NotFound,
         "music: amu-liz.mod is cut short at byte"},
        {"HeadCutShort", true, cut(sample, 1000), NotFound,
         "music: amu-liz.mod is not a MOD module"},
        {"SamplesLargerThanTheCard", true, samplesBeyondTheCard(), NoMemory,
         "of the card's 1024 KB"},
        // 128 eight-channel patterns are 256 KB of song, more than DOS has left.
        {"SongLargerThanDosMemory", true, module("8CHN", 8, 128), NoMemory,
         "music: not enough memory for amu-liz.mod: the song needs"},
        // 100 of them fit, but then the 64 KB load buffer does not.
        {"LoadBufferBeyondDosMemory", true, module("8CHN", 8, 100), NoMemory,
         "music: not enough memory for amu-liz.mod: the 64 KB load buffer needs"},
    };
}

void PrintTo(const RefusedModule& c, std::ostream* os) {
    *os << c.name;
}

class RefusedModuleTest : public ::testing::TestWithParam<RefusedModule> {};

TEST_P(RefusedModuleTest, EndsWithTheMessageAndExitCodeZeroAndSaysWhy) {
    const RefusedModule& c = GetParam();
    ScratchDirectory dir;
    writeFile(dir / "report.vlt", photoFile(1));
    if (c.present) writeFile(dir / "amu-liz.mod", c.bytes);
    const Outcome o = runVellorum(dir.path(), MusicThenMenu);
    ASSERT_TRUE(o.exited()) << o;
    EXPECT_EQ(o.status, 0) << o;
    EXPECT_NE(o.out.find(c.message), std::string::npos) << o;
    EXPECT_FALSE(showsCredits(o)) << "the program ends before the menu\n" << o;
    EXPECT_NE(o.err.find(c.diagnostic), std::string::npos)
        << "wanted on stderr: " << c.diagnostic << "\n"
        << o;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedModuleTest, ::testing::ValuesIn(refusedModules()),
                         test::caseName);

// The message stands alone at the top of a freshly cleared text screen.
TEST(RefusedModuleScreen, TheMessageAloneOnAClearedTextScreen) {
    for (const bool oversized : {false, true}) {
        SCOPED_TRACE(oversized ? "not enough memory" : "file not found");
        ScratchDirectory dir;
        if (oversized) writeFile(dir / "amu-liz.mod", samplesBeyondTheCard());
        test::TestHost host;
        platform::MachineConfig config;
        config.programBytes = programImageBytes;
        config.currentDirectory = dir.path().string();
        config.renderSound = false;
        platform::Machine machine(host, config);
        auto picture = std::make_unique<platform::Picture>();
        host.type(test::key::digit(2));
        ASSERT_EQ(test::runProgram(
                      machine, [] { programEntry(); }, loadProgram),
                  0);
        EXPECT_EQ(
            host.console.substr(host.console.size() - (oversized ? NoMemory : NotFound).size()),
            oversized ? NoMemory : NotFound);

        EXPECT_EQ(machine.bios().videoMode(), 0x03);
        machine.scanout(*picture);
        ASSERT_EQ(picture->width, 720);
        const uint32_t background = picture->pixels[399 * 720 + 719];
        int lit = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 720; ++x) {
                if (picture->pixels[y * 720 + x] == background) continue;
                const bool messageCell = y < 16 && x < 9 * 30; // row 0, the message's columns
                const bool cursor = y >= 14 && y < 16 * 2;     // the cursor behind it
                EXPECT_TRUE(messageCell || cursor) << "something at " << x << "," << y;
                if (!messageCell && !cursor) return;
                lit += messageCell;
            }
        EXPECT_GT(lit, 100) << "the message is drawn";
    }
}

struct PlayingModule {
    const char* name;
    const char* tag; // nullptr: 15 samples, untagged
    int channels;
};

void PrintTo(const PlayingModule& c, std::ostream* os) {
    *os << c.name;
}

class PlayingModuleTest : public ::testing::TestWithParam<PlayingModule> {};

TEST_P(PlayingModuleTest, PlaysAndTheRunEndsAsUsual) {
    const PlayingModule& c = GetParam();
    ScratchDirectory dir;
    writeFile(dir / "report.vlt", photoFile(1));
    writeFile(dir / "amu-liz.mod", module(c.tag, c.channels, 2));
    const fs::path wav = dir / "sound.wav";
    const Outcome o = runVellorum(dir.path(), MusicThenMenu, {"--wav", wav.string()});
    ASSERT_TRUE(o.exited()) << o;
    EXPECT_EQ(o.status, 0) << o;
    EXPECT_TRUE(showsCredits(o)) << o;
    EXPECT_EQ(o.err.find("music:"), std::string::npos) << o;
    EXPECT_TRUE(audible(wav)) << "the module is heard";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlayingModuleTest,
    ::testing::Values(PlayingModule{"FifteenSamples", nullptr, 4}, PlayingModule{"MK", "M.K.", 4},
                      PlayingModule{"FLT4", "FLT4", 4}, PlayingModule{"SixChannels", "6CHN", 6},
                      PlayingModule{"EightChannels", "8CHN", 8}, PlayingModule{"OCTA", "OCTA", 8}),
    test::caseName);

// The card answers only at its own port: chosen there, the music is heard;
// chosen at another port, the module loads and the run goes on in silence.
TEST(CardPort, MusicIsHeardOnlyAtThePortTheCardAnswers) {
    struct Case {
        const char* keys;
        bool heard;
    };
    const Case cases[] = {{"4 wait:90 Esc", true}, {"2 wait:90 Esc", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ScratchDirectory dir;
        writeFile(dir / "report.vlt", photoFile(1));
        writeFile(dir / "amu-liz.mod", sampleFile("amu-liz.mod"));
        const fs::path wav = dir / "sound.wav";
        const Outcome o =
            runVellorum(dir.path(), c.keys, {"--gus-port", "240", "--wav", wav.string()});
        ASSERT_TRUE(o.exited()) << o;
        EXPECT_EQ(o.status, 0) << o;
        EXPECT_TRUE(showsCredits(o)) << o;
        EXPECT_EQ(audible(wav), c.heard);
    }
}

// Random bytes, alone and behind a proper head: refused with a reason, or
// played; never a crash, always exit code 0.
TEST(RandomModule, RefusedWithAReasonOrPlayed) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    for (uint32_t seed = 1; seed <= 4; ++seed)
        cases.push_back({"random bytes", randomBytes(seed, 700 * seed * seed)});
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        Bytes mod = module("M.K.", 4, 2);
        const Bytes noise = randomBytes(100 + seed, mod.size());
        // Sample headers and patterns random; the song length and the tag kept.
        for (size_t i = 20; i < mod.size(); ++i)
            if (i != 950 && (i < 952 || i >= 1084)) mod[i] = noise[i];
        cases.push_back({"random behind an M.K. head", mod});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
        ScratchDirectory dir;
        writeFile(dir / "report.vlt", photoFile(1));
        writeFile(dir / "amu-liz.mod", c.bytes);
        const Outcome o = runVellorum(dir.path(), MusicThenMenu);
        ASSERT_TRUE(o.exited()) << o;
        EXPECT_EQ(o.status, 0) << o;
        const bool refused =
            o.out.find(NotFound) != std::string::npos || o.out.find(NoMemory) != std::string::npos;
        EXPECT_TRUE(refused != showsCredits(o)) << o;
        if (refused) {
            EXPECT_NE(o.err.find("music: "), std::string::npos) << "the reason is given\n" << o;
        }
    }
}

} // namespace
