// The slide show from a scripted run: the reveal and the 49-frame transition
// frame by frame, the navigation at the ends of a list, the palette entries
// that reach the DAC, the strips on both pages and the page pair.
#include "../shell/program_fixture.h"
#include "support/case_names.h"

#include <map>

#include "dataset/data.h"
#include "photo/photo.h"
#include "platform/bios.h"

namespace {

using fixture::Program;
using test::ScratchDirectory;
using test::key::Equals;
using test::key::Esc;
using test::key::KpMinus;
using test::key::KpPlus;
using test::key::Minus;

// One presented frame, as seen at the retrace that ends it.
struct FrameSeen {
    int blockSize;
    int level; // of DAC entries 14..255, 0..16, from entry 63 (red 63 in every test photo)
    uint16_t shownPage;
    uint16_t latchedStart;
    bool operator==(const FrameSeen&) const = default;
};

int levelOf(uint8_t shown) {
    for (int level = 0; level <= 16; ++level)
        if ((63 * level) >> 4 == shown) return level;
    return -1;
}

struct SlideShowRun {
    std::vector<FrameSeen> frames;
    std::vector<int> photoAtKeys; // the photo number on screen at each key read of the show
    std::vector<platform::PortAccess> log; // from the start of the show until its Esc is read
    int status = -1;
    std::vector<std::string> diagnostics;
    std::string console;
};

// Runs slide shows of `list` from the menu's screen, typing `keys` in them;
// each Esc ends one show and the next one starts at once.
SlideShowRun runSlideShows(const ScratchDirectory& dir, const uint8_t* list,
                           const std::vector<uint16_t>& keys, int shows = 1) {
    SlideShowRun run;
    Program program(dir.path());
    uint16_t lastShown = 21600;
    program.host.everyRetrace = [&](platform::Machine& m, uint64_t) {
        if (shownPageOffset == lastShown) return; // a retrace of the key loop or a fade
        lastShown = shownPageOffset;
        run.frames.push_back({blockSize, levelOf(m.vga().dacEntry(63)[0]), shownPageOffset,
                              m.vga().latchedStartAddress()});
    };
    program.host.whenKeyWanted = [&](platform::Machine& m) {
        run.photoAtKeys.push_back(captionIndex + 1);
        if (program.host.script.size() == 1) m.vga().setPortLog(nullptr);
    };
    for (uint16_t key : keys)
        program.host.type(key);
    run.status = program.run([&] {
        lastShown = shownPageOffset;
        prepareMenuScreen();
        platform::current().vga().setPortLog(&run.log);
        for (int i = 0; i < shows; ++i) {
            currentList = list;
            runSlideShow();
        }
    });
    run.diagnostics = program.host.diagnostics;
    run.console = program.host.console;
    return run;
}

std::vector<FrameSeen> reveal(uint16_t firstShown = 2400) {
    std::vector<FrameSeen> frames;
    uint16_t shown = firstShown;
    for (int b = 32; b >= 1; --b) {
        frames.push_back({b, 16, shown, static_cast<uint16_t>(shown - 2400)});
        shown = shown == 2400 ? 21600 : 2400;
    }
    return frames;
}

// The 49 frames of a transition: block sizes 1, 3, ..., 33 with the level
// set after each frame (so frame i shows the level set after frame i - 1),
// then 32 down to 17 with levels 0..15 set before each, then 16 down to 1 at
// full colour.
std::vector<FrameSeen> transition(uint16_t firstShown) {
    std::vector<FrameSeen> frames;
    uint16_t shown = firstShown;
    auto add = [&](int b, int level) {
        frames.push_back({b, level, shown, static_cast<uint16_t>(shown - 2400)});
        shown = shown == 2400 ? 21600 : 2400;
    };
    for (int i = 0; i < 17; ++i)
        add(1 + 2 * i, i == 0 ? 16 : 17 - i);
    for (int i = 0; i < 16; ++i)
        add(32 - i, i);
    for (int b = 16; b >= 1; --b)
        add(b, 16);
    return frames;
}

const uint8_t TwoPhotos[] = {1, 2, 0xFF};

TEST(SlideShow, RevealAndTransitionFrameByFrame) {
    ScratchDirectory dir;
    test::writeFile(dir / "report.vlt", test::photoFile(2));
    const SlideShowRun run = runSlideShows(dir, TwoPhotos, {Equals, Esc});
    EXPECT_EQ(run.status, 0);
    std::vector<FrameSeen> expected = reveal();
    const std::vector<FrameSeen> next = transition(2400); // 32 frames: page 0 is shown next again
    expected.insert(expected.end(), next.begin(), next.end());
    ASSERT_EQ(run.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(run.frames[i], expected[i])
            << "frame " << i << ": block size " << run.frames[i].blockSize << ", level "
            << run.frames[i].level;
    EXPECT_EQ(run.photoAtKeys, (std::vector<int>{1, 2}));
}

struct NavigationCase {
    const char* name;
    std::vector<uint16_t> keys; // before the final Esc
    int transitions;
    std::vector<int> photoAtKeys;
    friend void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.name; }
};

class NavigationTest : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationTest, OnlyLegalMovesStartATransition) {
    const NavigationCase& c = GetParam();
    ScratchDirectory dir;
    test::writeFile(dir / "report.vlt", test::photoFile(2));
    std::vector<uint16_t> keys = c.keys;
    keys.push_back(Esc);
    const SlideShowRun run = runSlideShows(dir, TwoPhotos, keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.frames.size(), 32u + 49u * c.transitions);
    EXPECT_EQ(run.photoAtKeys, c.photoAtKeys);
}

INSTANTIATE_TEST_SUITE_P(
    TwoPhotoList, NavigationTest,
    ::testing::Values(NavigationCase{"PlusPlusMinus", {Equals, Equals, Minus}, 2, {1, 2, 2, 1}},
                      NavigationCase{"MinusOnTheFirst", {Minus, KpMinus}, 0, {1, 1, 1}},
                      NavigationCase{"PlusOnTheLast", {KpPlus, Equals, KpPlus}, 1, {1, 2, 2, 2}},
                      NavigationCase{"KeypadBothWays", {KpPlus, KpMinus}, 2, {1, 2, 1}},
                      NavigationCase{
                          "OtherKeysIgnored",
                          {test::key::Enter, test::key::Up, test::key::Space, test::key::digit(2)},
                          0,
                          {1, 1, 1, 1, 1}}),
    test::caseName);

TEST(SlideShow, RowFourLoadsPhotoSixtyTwoAgainFromTheFile) {
    ScratchDirectory dir;
    test::writeFile(dir / "report.vlt", test::photoFile(73));
    const uint8_t* rowFour = &data::PhotoLists[20];
    ASSERT_EQ(rowFour[0], 62);
    Program program(dir.path());
    std::vector<uint8_t> pixelsAtKeys;
    program.host.whenKeyWanted = [&](platform::Machine&) {
        pixelsAtKeys.push_back(photoPixels[0]);
    };
    program.host.type({Equals, Equals, Equals, Esc});
    program.run([&] {
        prepareMenuScreen();
        currentList = rowFour;
        runSlideShow();
    });
    EXPECT_EQ(pixelsAtKeys, (std::vector<uint8_t>{test::pixelOf(62), test::pixelOf(63),
                                                  test::pixelOf(64), test::pixelOf(62)}));
}

// Which DAC entries each write of the log reaches, counted per entry.
std::map<int, int> dacWritesPerEntry(const std::vector<platform::PortAccess>& log) {
    std::map<int, int> writes;
    int index = 0, component = 0;
    for (const platform::PortAccess& a : log) {
        if (a.read) continue;
        if (a.port == 0x3C8) {
            index = a.value;
            component = 0;
        } else if (a.port == 0x3C9) {
            ++writes[index];
            if (++component == 3) {
                component = 0;
                index = (index + 1) & 0xFF;
            }
        }
    }
    return writes;
}

TEST(SlideShow, EntriesZeroToThirteenReachTheDacOnlyWhenTheShowStarts) {
    ScratchDirectory dir;
    test::writeFile(dir / "report.vlt", test::photoFile(2));
    const SlideShowRun run = runSlideShows(dir, TwoPhotos, {Equals, Minus, Esc});
    ASSERT_EQ(run.frames.size(), 32u + 2 * 49);
    const std::map<int, int> writes = dacWritesPerEntry(run.log);
    for (int entry = 0; entry < 14; ++entry)
        EXPECT_EQ(writes.at(entry), 3) << "entry " << entry;
    // Entries 14..255: once at the start, 17 + 16 + 1 times per transition.
    for (int entry = 14; entry < 256; ++entry)
        EXPECT_EQ(writes.at(entry), 3 * (1 + 2 * 34)) << "entry " << entry;
}

// The caption strip as composed from the built-in pieces, pixel by pixel.
uint8_t captionPixel(int photo, int x, int y) {
    const uint8_t* block = data::CaptionBlockImage;
    const uint8_t background = block[data::CaptionBackgroundOffset + 320 * y + x];
    const int line = y >= 6 && y <= 14 ? 0 : y >= 17 && y <= 25 ? 1 : -1;
    if (line < 0 || x < 8 || x > 310 || (x - 8) % 8 == 7) return background;
    const int k = (x - 8) / 8;
    const uint8_t c = block[data::CaptionTableOffset + 76 * (photo - 1) + 38 * line + k];
    const uint8_t ink = data::CaptionFont[(c - 32) * 63 + 7 * (y - (line ? 17 : 6)) + (x - 8) % 8];
    return ink ? ink : background;
}

TEST(SlideShow, StripsAreTheSameOnBothPagesThroughATransition) {
    ScratchDirectory dir;
    test::writeFile(dir / "report.vlt", test::photoFile(73));
    const uint8_t list[] = {72, 73, 0xFF};
    Program program(dir.path());
    int checks = 0;
    auto checkStrips = [&](const platform::Vga& vga, int photo) {
        ++checks;
        for (int y : {0, 6, 10, 14, 17, 21, 25, 29, 230, 235, 239})
            for (int x = 0; x < 320; ++x) {
                const uint8_t expected =
                    y < 30 ? captionPixel(photo, x, y)
                           : data::CaptionBlockImage[data::BottomStripOffset + 320 * (y - 230) + x];
                for (uint16_t base : {uint16_t(0), uint16_t(19200)})
                    ASSERT_EQ(vga.planeByte(x % 4, static_cast<uint16_t>(base + 80 * y + x / 4)),
                              expected)
                        << "photo " << photo << ", page base " << base << " (" << x << ", " << y
                        << ")";
            }
    };
    program.host.everyRetrace = [&](platform::Machine& m, uint64_t) {
        if (m.vga().geometry().layout == platform::ScreenLayout::Unchained256)
            checkStrips(m.vga(), captionIndex + 1);
    };
    program.host.type({Equals, Esc});
    program.run([&] {
        prepareMenuScreen();
        currentList = list;
        runSlideShow();
    });
    EXPECT_GE(checks, 32 + 49);
}

TEST(SlideShow, AfterAnOddNumberOfFramesTheNextShowWritesPageOneFirst) {
    ScratchDirectory dir;
    test::writeFile(dir / "report.vlt", test::photoFile(2));
    // First show: reveal (32) and one transition (49), 81 frames in all.
    const SlideShowRun run = runSlideShows(dir, TwoPhotos, {Equals, Esc, Esc}, 2);
    ASSERT_EQ(run.frames.size(), 32u + 49 + 32);
    const std::vector<FrameSeen> second(run.frames.begin() + 81, run.frames.end());
    EXPECT_EQ(second, reveal(21600)) << "the pages were not reset between the shows";
}

} // namespace
