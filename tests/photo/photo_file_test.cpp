// The photo file: counting a list, finding a record by its 32-bit offset,
// and every failure of the file ending the program through the shutdown.
#include "../shell/program_fixture.h"
#include "support/case_names.h"

#include "dataset/data.h"
#include "photo/photo.h"
#include "platform/dos_model.h"

namespace {

using fixture::Program;
using test::ScratchDirectory;

TEST(LastPhotoIndex, OfEveryBuiltInListAndOfAOnePhotoList) {
    const int expected[17] = {3, 3, 3, 3, 3, 4, 1, 5, 6, 3, 2, 3, 3, 2, 1, 7, 4};
    const uint8_t* list = data::PhotoLists;
    for (int n = 0; n < 17; ++n) {
        EXPECT_EQ(lastPhotoIndex(list), expected[n]) << "list " << n;
        while (*list++ != 0xFF) {
        }
    }
    const uint8_t one[] = {5, 0xFF};
    EXPECT_EQ(lastPhotoIndex(one), 0);
}

TEST(LoadPhoto, PhotoSeventyThreeIsFoundBeyondSixteenBitsOfOffset) {
    ScratchDirectory dir;
    test::writeFile(dir / "report.vlt", test::photoFile(73));
    Program program(dir.path());
    const uint8_t list[] = {73, 0xFF};
    program.run([&] {
        prepareMenuScreen();
        currentList = list;
        currentIndex = 0;
        loadPhoto();
    });
    EXPECT_EQ(program.status, 0);
    EXPECT_EQ(captionIndex, 72);
    // Record 73 starts at 4,664,016; its palette's entry e is (e, 73 % 64, 63 - e).
    for (int e = 0; e < 64; ++e) {
        ASSERT_EQ(photoPalette[3 * e], e);
        ASSERT_EQ(photoPalette[3 * e + 1], 73 % 64) << "the header was overwritten by the palette";
        ASSERT_EQ(photoPalette[3 * e + 2], 63 - e);
    }
    EXPECT_EQ(photoPixels[0], test::pixelOf(73));
    EXPECT_EQ(photoPixels[63999], test::pixelOf(73));
    EXPECT_EQ(program.machine->dos().openFiles(), 0) << "closed after every load";
}

// The shutdown seen from outside: exit code 0, the credits on a text
// screen, and how many frames the photo screen presented first.
struct Ending {
    int status = -1;
    bool credits = false;
    int photoScreenRetraces = 0; // retraces while the photo screen was up
    int framesPresented = 0;
    std::vector<std::string> diagnostics;
};

Ending runUntilTheEnd(const ScratchDirectory& dir, std::vector<uint16_t> keys) {
    Program program(dir.path());
    Ending ending;
    uint16_t lastShown = 21600;
    program.host.everyRetrace = [&](platform::Machine& m, uint64_t) {
        if (m.vga().geometry().layout != platform::ScreenLayout::Unchained256) return;
        ++ending.photoScreenRetraces;
        if (shownPageOffset != lastShown) ++ending.framesPresented;
        lastShown = shownPageOffset;
    };
    for (uint16_t key : keys)
        program.host.type(key);
    ending.status = program.runFromEntry();
    std::string credits;
    for (const uint8_t* c = data::ExitScreenText; *c != '$'; ++c)
        credits.push_back(char(*c));
    const std::string& console = program.host.console;
    ending.credits = console.size() >= credits.size() &&
                     console.compare(console.size() - credits.size(), credits.size(), credits) == 0;
    ending.diagnostics = program.host.diagnostics;
    return ending;
}

using test::key::Down;
using test::key::Enter;
using test::key::Equals;
using test::key::Up;

// From the prompt to Enter on the menu's heading row (28, 29, 30, 38).
const std::vector<uint16_t> OpenRowZero = {Enter, Up, Up, Up, Up, Up, Up, Enter};
// From the prompt to Enter on row 13 (photos 26 and 27).
const std::vector<uint16_t> OpenRowThirteen = {Enter, Down, Down, Down, Down,
                                               Down,  Down, Down, Enter};

TEST(LoadPhoto, MissingFileEndsThroughTheShutdownAfterTheSwitchToThePhotoScreen) {
    ScratchDirectory dir; // no report.vlt
    const Ending ending = runUntilTheEnd(dir, OpenRowZero);
    EXPECT_EQ(ending.status, 0);
    EXPECT_TRUE(ending.credits);
    EXPECT_EQ(ending.framesPresented, 0);
    // The shutdown's fade from the menu palette runs with the photo screen up.
    EXPECT_EQ(ending.photoScreenRetraces, 39);
}

struct ShortFileCase {
    const char* name;
    int records;
    uint64_t cutAt; // 0: whole records only
    std::vector<uint16_t> keys;
    int framesPresented; // before the load that fails
    const char* diagnostic;
    friend void PrintTo(const ShortFileCase& c, std::ostream* os) { *os << c.name; }
};

class ShortFileTest : public ::testing::TestWithParam<ShortFileCase> {};

TEST_P(ShortFileTest, AShortReadEndsTheProgramAndSaysWhichRecord) {
    const ShortFileCase& c = GetParam();
    ScratchDirectory dir;
    test::Bytes file = test::photoFile(c.records);
    if (c.cutAt) file.resize(c.cutAt);
    test::writeFile(dir / "report.vlt", file);
    const Ending ending = runUntilTheEnd(dir, c.keys);
    EXPECT_EQ(ending.status, 0);
    EXPECT_TRUE(ending.credits);
    EXPECT_EQ(ending.framesPresented, c.framesPresented) << "nothing is shown of the short record";
    ASSERT_EQ(ending.diagnostics.size(), 1u);
    EXPECT_EQ(ending.diagnostics[0], c.diagnostic);
}

constexpr uint64_t Record27 = 26ull * test::PhotoRecordBytes; // 1,684,228

std::vector<uint16_t> withPlus(std::vector<uint16_t> keys) {
    keys.push_back(Equals);
    return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Records, ShortFileTest,
    ::testing::Values(
        ShortFileCase{"PixelsCutShortInATransition", 27, Record27 + 778 + 1234,
                      withPlus(OpenRowThirteen), 32 + 17,
                      "report.vlt: photo 27 is cut short: the record at byte 1684228 gave 1234 "
                      "of 64000 pixel bytes; the file is 1686240 bytes"},
        ShortFileCase{"PaletteCutShort", 27, Record27 + 10 + 100, withPlus(OpenRowThirteen),
                      32 + 17,
                      "report.vlt: photo 27 is cut short: the record at byte 1684228 gave 100 of "
                      "768 palette bytes; the file is 1684338 bytes"},
        ShortFileCase{"HeaderCutShort", 27, Record27 + 4, withPlus(OpenRowThirteen), 32 + 17,
                      "report.vlt: photo 27 is cut short: the record at byte 1684228 gave 4 of "
                      "10 header bytes; the file is 1684232 bytes"},
        ShortFileCase{"PhotoPastTheEnd", 26, 0, withPlus(OpenRowThirteen), 32 + 17,
                      "report.vlt: photo 27 lies past the end of the file: its record would "
                      "start at byte 1684228; the file is 1684228 bytes"},
        ShortFileCase{"FirstPhotoOfAShowCutShort", 27, Record27 - 5000, OpenRowThirteen, 0,
                      "report.vlt: photo 26 is cut short: the record at byte 1619450 gave 59000 "
                      "of 64000 pixel bytes; the file is 1679228 bytes"}),
    test::caseName);

} // namespace
