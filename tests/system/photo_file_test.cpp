// A bad photo file, end to end: whatever is wrong with report.vlt, the run
// goes through the credits screen to exit code 0, and standard error says
// what was wrong, since the program itself prints nothing about it.
#include "system_fixture.h"

#include "support/case_names.h"

#include "photo/photo.h"
#include "platform/machine.h"
#include "platform/vga_model.h"
#include "shell/shell.h"
#include "support/test_host.h"
#include "tour_script.h"

#include <sys/stat.h>

namespace {

using namespace sys;

// Photo 28 opens the slide show of row 0; its record starts here.
constexpr size_t Photo28 = 27 * RecordBytes;

struct BrokenFile {
    const char* name;
    std::function<void(const fs::path&)> make; // writes report.vlt into the folder (or not)
    std::string keys;
    std::vector<std::string> diagnostics; // each must appear on standard error
};

void writeCut(const fs::path& dir, size_t bytes) {
    Bytes file = photoFile();
    file.resize(bytes);
    writeFile(dir / "report.vlt", file);
}

std::string at(size_t offset) {
    return std::to_string(offset);
}

std::vector<BrokenFile> brokenFiles() {
    std::string down13 = "1";
    for (int i = 0; i < 13; ++i)
        down13 += " Down";
    return {
        {"Missing",
         [](const fs::path&) {},
         FirstSlideShow + " Esc Esc",
         {"cannot open \"report.vlt\": no such file in "}},
        {"Empty",
         [](const fs::path& d) { writeFile(d / "report.vlt", {}); },
         FirstSlideShow + " Esc Esc",
         {"photo 28 lies past the end of the file: its record would start at byte " + at(Photo28),
          "the file is 0 bytes"}},
        {"Directory",
         [](const fs::path& d) { fs::create_directory(d / "report.vlt"); },
         FirstSlideShow + " Esc Esc",
         {"cannot open \"report.vlt\": it is a directory"}},
        // The start reads the file too: it must neither follow the link nor wait
        // on the FIFO, and leave the refusal to the program, which says why.
        {"SymbolicLink",
         [](const fs::path& d) {
             writeFile(d / "real.vlt", photoFile());
             fs::create_symlink("real.vlt", d / "report.vlt");
         },
         FirstSlideShow + " Esc Esc",
         {"cannot open \"report.vlt\": it is a symbolic link; only plain files are opened"}},
        {"Fifo",
         [](const fs::path& d) { ::mkfifo((d / "report.vlt").c_str(), 0644); },
         FirstSlideShow + " Esc Esc",
         {"cannot open \"report.vlt\": not a plain file"}},
        {"CutInsideTheFirstRecord",
         [](const fs::path& d) { writeCut(d, 500); },
         FirstSlideShow + " Esc Esc",
         {"photo 28 lies past the end of the file: its record would start at byte " + at(Photo28),
          "the file is 500 bytes"}},
        {"CutInsideTheHeaderOfTheFirstPhotoShown",
         [](const fs::path& d) { writeCut(d, Photo28 + 5); },
         FirstSlideShow + " Esc Esc",
         {"photo 28 is cut short: the record at byte " + at(Photo28) + " gave 5 of 10 header bytes",
          "the file is " + at(Photo28 + 5) + " bytes"}},
        {"CutInsideThePalette",
         [](const fs::path& d) { writeCut(d, Photo28 + 10 + 300); },
         FirstSlideShow + " Esc Esc",
         {"gave 300 of 768 palette bytes", "the file is " + at(Photo28 + 310) + " bytes"}},
        {"CutInsideThePixels",
         [](const fs::path& d) { writeCut(d, Photo28 + 778 + 40000); },
         FirstSlideShow + " Esc Esc",
         {"gave 40000 of 64000 pixel bytes", "the file is " + at(Photo28 + 40778) + " bytes"}},
        // Row 19 shows photos 51, 1, 3 and then 73, the one record missing.
        {"ShorterThan73Records",
         [](const fs::path& d) { writeFile(d / "report.vlt", photoFile(72)); },
         down13 + " Enter Equals Equals Equals Esc Esc",
         {"photo 73 lies past the end of the file: its record would start at byte 4664016",
          "the file is 4664016 bytes"}},
    };
}

void PrintTo(const BrokenFile& c, std::ostream* os) {
    *os << c.name;
}

class BrokenPhotoFile : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenPhotoFile, EndsThroughTheCreditsWithExitCodeZeroAndSaysWhy) {
    const BrokenFile& c = GetParam();
    ScratchDirectory dir;
    writeFile(dir / "amu-liz.mod", sampleFile("amu-liz.mod"));
    c.make(dir.path());
    const Outcome o = runVellorum(dir.path(), c.keys);
    ASSERT_TRUE(o.exited()) << o;
    EXPECT_EQ(o.status, 0) << o;
    EXPECT_TRUE(showsCredits(o)) << o;
    for (const std::string& d : c.diagnostics)
        EXPECT_NE(o.err.find(d), std::string::npos) << "wanted on stderr: " << d << "\n" << o;
    // The program ended at the photo, not at the Esc of the script.
    EXPECT_EQ(o.err.find("script is used up"), std::string::npos) << o;
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenPhotoFile, ::testing::ValuesIn(brokenFiles()),
                         test::caseName);

// Permissions do not stop root, so as root the program is run as nobody.
TEST(UnreadablePhotoFile, EndsThroughTheCreditsAndSaysPermissionDenied) {
    ScratchDirectory dir;
    writeFile(dir / "amu-liz.mod", sampleFile("amu-liz.mod"));
    writeFile(dir / "report.vlt", photoFile());
    ::chmod((dir / "report.vlt").c_str(), 0);
    const int user = geteuid() == 0 ? 65534 : -1;
    const Outcome o = runVellorum(dir.path(), FirstSlideShow + " Esc Esc", {}, user);
    if (o.status == CannotDropRoot)
        GTEST_SKIP()
            << "running as root and cannot drop to user nobody, so the file stays readable";
    if (o.status == UserCannotReachProgram)
        GTEST_SKIP() << "user nobody cannot enter the temporary folder "
                     << fs::temp_directory_path() << ", so the program cannot run as nobody";
    ASSERT_TRUE(o.exited()) << o;
    EXPECT_EQ(o.status, 0) << o;
    EXPECT_TRUE(showsCredits(o)) << o;
    EXPECT_NE(o.err.find("cannot open \"report.vlt\": unreadable (permission denied)"),
              std::string::npos)
        << o;
}

// Random photos (palettes in range, and palettes of any byte) through the
// whole tour with the music on: every photo is shown and the run ends as usual.
TEST(RandomPhotoFile, TheWholeTourRunsToTheCredits) {
    for (const bool wild : {false, true}) {
        SCOPED_TRACE(wild ? "palette bytes of any value" : "palette values 0..63");
        ScratchDirectory dir;
        writeFile(dir / "amu-liz.mod", sampleFile("amu-liz.mod"));
        std::mt19937 random(wild ? 7 : 3);
        writeFile(dir / "report.vlt", test::randomPhotoFile(random, Photos, wild));
        const Outcome o = runVellorum(dir.path(), tour::fullTour("2"));
        ASSERT_TRUE(o.exited()) << o;
        EXPECT_EQ(o.status, 0) << o;
        EXPECT_TRUE(showsCredits(o)) << o;
        EXPECT_EQ(o.err.find("report.vlt"), std::string::npos)
            << "no complaint about a whole file\n"
            << o;
    }
}

// The DAC keeps six bits of each value: a level above 63 shows as its low
// six bits, in the DAC and on the screen.
TEST(PhotoPaletteAbove63, ShowsMasked) {
    ScratchDirectory dir;
    auto level = [](int n, int e, int c) {
        return static_cast<uint8_t>(0x40 * ((e + c) % 4) + (n + e + c) % 64);
    };
    writeFile(dir / "report.vlt", photoFile(Photos, level));

    test::TestHost host;
    platform::MachineConfig config;
    config.programBytes = programImageBytes;
    config.currentDirectory = dir.path().string();
    config.renderSound = false;
    platform::Machine machine(host, config);
    host.type({test::key::digit(1), test::key::Up, test::key::Up, test::key::Up, test::key::Up,
               test::key::Up, test::key::Up, test::key::Enter, test::key::Esc, test::key::Esc});
    auto picture = std::make_unique<platform::Picture>();
    bool looked = false;
    host.whenKeyWanted = [&](platform::Machine& m) {
        if (looked || host.script.size() != 2) return; // the slide show waits for its first key
        looked = true;
        for (int e = 14; e < 256; ++e)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(m.vga().dacEntry(e)[c], level(28, e, c) & 0x3F) << "entry " << e;
        m.scanout(*picture);
        const int index = test::pixelOf(28);
        uint32_t want = 0;
        for (int c = 0; c < 3; ++c) {
            const int v = level(28, index, c) & 0x3F;
            want = want << 8 | static_cast<uint32_t>(v << 2 | v >> 4);
        }
        EXPECT_EQ(picture->pixels[130 * picture->width + 160] & 0xFFFFFF, want);
    };
    EXPECT_EQ(test::runProgram(
                  machine, [] { programEntry(); }, loadProgram),
              0);
    EXPECT_TRUE(looked);
}

} // namespace
