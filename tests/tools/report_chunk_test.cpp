// The data chunk through vlt: info shows the menu rows and what they open,
// check runs the folder's rules on the chunk as stored, and unpack gives a
// folder that vlt build turns into the same bytes again.
#include "dataset/data_set.h"
#include "dataset/install.h"
#include "vlt/record.h"
#include "vlt/strip_scheme.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ReportChunk : public ::testing::Test {
  protected:
    struct Outcome {
        int status;
        std::string out, err;
    };
    Outcome vlt(const std::string& args) {
        const std::string command = std::string("cd '") + dir.string() + "' && '" + VLT_EXECUTABLE +
                                    "' " + args + " >stdout 2>stderr </dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readText(dir / "stdout"),
                test::readText(dir / "stderr")};
    }

    test::ScratchDirectory scratch;
    const fs::path dir = scratch.path();
};

// `count` records the program can show, then the chunk of `set`.
std::vector<std::uint8_t> reportFile(const dataset::DataSet& set, int count) {
    std::vector<std::uint8_t> file;
    std::mt19937 random(7);
    for (int n = 0; n < count; ++n) {
        vlt::Record r;
        r.header = vlt::makeHeader(std::size_t(n + 1));
        for (auto& v : r.palette)
            v = std::uint8_t(random() % 64);
        vlt::applyStripScheme(r, vlt::defaultStripScheme());
        for (auto& p : r.pixels)
            p = std::uint8_t(14 + random() % 242);
        std::array<std::uint8_t, vlt::RecordSize> bytes;
        vlt::serialise(r, bytes);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    const dataset::Bytes chunk = dataset::encodeChunk(set);
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

// A caption line as a folder stores it: centred on the 38 columns.
void setCaption(dataset::DataSet& set, int photo, int line, const std::string& text) {
    auto at = set.captions.begin() + photo * 76 + line * 38;
    std::fill(at, at + 38, ' ');
    std::copy(text.begin(), text.end(), at + long(38 - text.size()) / 2);
}

void setLabel(dataset::DataSet& set, int row, const std::string& label) {
    auto at = set.menuLabels.begin() + row * 41;
    std::fill(at, at + 41, ' ');
    std::copy(label.begin(), label.end(), at);
}

std::vector<std::uint8_t> text(const std::vector<std::string>& lines) {
    std::vector<std::uint8_t> stream;
    for (const std::string& line : lines) {
        stream.insert(stream.end(), line.begin(), line.end());
        stream.push_back(0xFF);
    }
    stream.push_back(0x00);
    return stream;
}

// Pixel (x, y) of a sixteen-colour picture held as four planes.
void setPixel(dataset::Bytes& planes, int x, int y, int colour) {
    const size_t plane = planes.size() / 4, at = size_t(y) * 80 + size_t(x) / 8;
    const auto bit = std::uint8_t(0x80 >> (x % 8));
    for (int k = 0; k < 4; ++k)
        planes[k * plane + at] =
            (colour >> k) & 1 ? planes[k * plane + at] | bit : planes[k * plane + at] & ~bit;
}

// A report of one's own with every piece its own: 20 photos, three rows,
// two texts, and its own fonts, pictures and console texts.
dataset::DataSet ownReport() {
    dataset::DataSet set = dataset::builtinDataSet();
    set.title = "Summer by the Sea, 2026";
    set.photoCount = 20;
    std::fill(set.captions.begin(), set.captions.end(), ' ');
    for (int n = 0; n < 20; ++n) {
        setCaption(set, n, 0, "Picture " + std::to_string(n + 1));
        if (n % 3) setCaption(set, n, 1, "on the beach");
    }
    std::fill(set.menuLabels.begin(), set.menuLabels.end(), ' ');
    set.menuRows = {};
    setLabel(set, 0, "    Summer 2026");
    set.menuRows[0] = {data::RowKind::SlideShow, 0};
    setLabel(set, 2, "    What we did");
    set.menuRows[2] = {data::RowKind::Text, 1};
    setLabel(set, 3, "    The evenings");
    set.menuRows[3] = {data::RowKind::SlideShow, 1};
    setLabel(set, 5, "    A row that opens nothing");
    set.menuRows[6] = {data::RowKind::Text, 0};
    set.photoLists = {{3, 1, 2, 20, 3}, {19, 18, 4}};
    set.texts = {text({"  Notes", "", "We went to the sea~"}), text({"Day one", "Day two"})};
    set.glyphFont[('A' - 32) * 13 + 5] ^= 0x02;
    set.captionFont[('b' - 32) * 63 + 10] ^= 13;
    const dataset::DataSet sample = dataset::builtinDataSet();
    setPixel(set.menuBackground, 607, 10, 9);
    setPixel(set.menuBackground, 608, 10, 15);
    setPixel(set.textBanner, 45, 0, 9);
    setPixel(set.textBanner, 46, 0, 12);
    EXPECT_NE(set.menuBackground, sample.menuBackground);
    EXPECT_NE(set.textBanner, sample.textBanner);
    set.bottomStrip[7] = 13;
    set.captionBackground[300] = 2;
    const std::string made = "Made by";
    std::copy(
        made.begin(), made.end(),
        std::search(set.startBanner.begin(), set.startBanner.end(), made.begin(), made.end()));
    const auto gfx = std::search(set.exitScreen.begin(), set.exitScreen.end(),
                                 std::begin("Ollow") + 0, std::begin("Ollow") + 5);
    std::copy_n("Pimbo", 5, gfx);
    return set;
}

TEST_F(ReportChunk, UnpackedReportBuildsIntoTheSameBytes) {
    // The sample as vlt new and vlt build make it, and a report of its own.
    ASSERT_EQ(vlt("new sample").status, 0);
    ASSERT_EQ(vlt("build -q sample -o sample.vlt").status, 0);
    test::writeFile(dir / "own.vlt", reportFile(ownReport(), 20));
    for (const char* name : {"sample", "own"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".vlt";
        const Outcome check = vlt("check " + file);
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const Outcome unpack = vlt("unpack " + file + " " + name + "-again");
        ASSERT_EQ(unpack.status, 0) << unpack.err;
        EXPECT_EQ(unpack.err, "");
        const Outcome build = vlt("build -q " + std::string(name) + "-again -o again.vlt");
        ASSERT_EQ(build.status, 0) << build.err;
        EXPECT_TRUE(test::readText(dir / file) == test::readText(dir / "again.vlt"))
            << "the bytes differ";
    }
    // The pieces a report leaves as the sample's are left out of its folder.
    EXPECT_FALSE(fs::exists(dir / "sample-again" / "fonts"));
    EXPECT_TRUE(fs::exists(dir / "own-again" / "fonts" / "glyph_font.txt"));
    EXPECT_TRUE(fs::exists(dir / "own-again" / "art" / "menu_background.png"));
    EXPECT_TRUE(fs::exists(dir / "own-again" / "photos" / "20.png"));
}

TEST_F(ReportChunk, InfoListsTheRowsAndThePhotosEachOpens) {
    test::writeFile(dir / "own.vlt", reportFile(ownReport(), 20));
    const Outcome info = vlt("info own.vlt");
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char* line : {"data chunk: \"Summer by the Sea, 2026\", 20 photos, 2 slide shows",
                             "\n  row  0      Summer 2026", "photos 3 1 2 20 3\n",
                             "\n  row  2      What we did", "text 2 (2 lines, 1 page)\n",
                             "\n  row  5      A row that opens nothing\n", "photos 19 18 4\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
    EXPECT_EQ(info.out.find("incomplete"), std::string::npos) << info.out;
}

TEST_F(ReportChunk, CheckRunsTheFolderRulesOnTheChunkAsStored) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        std::string says;
    } cases[] = {
        {"a text line past 80 columns",
         [](std::vector<std::uint8_t>& file) {
             dataset::DataSet set = ownReport();
             set.texts[1] = text({std::string(90, 'x')});
             file = reportFile(set, 20);
         },
         "own.vlt: data chunk: texts/text2.txt:1: line has 90 characters"},
        {"a caption off centre",
         [](std::vector<std::uint8_t>& file) {
             dataset::DataSet set = ownReport();
             std::copy_n("Left", 4, set.captions.begin() + 76);
             file = reportFile(set, 20);
         },
         "own.vlt: data chunk: the captions are not what vlt build writes from a folder"},
        {"a damaged byte", [](std::vector<std::uint8_t>& file) { file.back() ^= 1; },
         "own.vlt: data chunk at byte " + std::to_string(20 * vlt::RecordSize + 16) + ": damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> file = reportFile(ownReport(), 20);
        c.change(file);
        test::writeFile(dir / "own.vlt", file);
        const Outcome check = vlt("check own.vlt");
        EXPECT_EQ(check.status, 1);
        EXPECT_NE(check.out.find(c.says), std::string::npos) << check.out;
        // The records themselves are fine: the chunk is not taken for one.
        EXPECT_EQ(check.out.find("record"), std::string::npos) << check.out;
    }
}

} // namespace
