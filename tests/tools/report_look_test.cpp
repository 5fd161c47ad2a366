// A report of one's own looks like its own: folders made from scratch,
// without art/ or console/, get art and screens drawn from their index, each
// unlike the sample's and unlike each other's, held to the rules of a
// supplied picture, with no word of the sample in them.
#include "dataset/art.h"
#include "dataset/data_set.h"
#include "dataset/folder.h"
#include "dataset/install.h"
#include "lib/cp437.h"
#include "vlt/image_io.h"
#include "vlt/record.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using dataset::Bytes;

// The parts of the menu background that tell one report from another.
struct Region {
    const char* name;
    // The bounds are inclusive on both ends, because sameIn() loops with <=: the initials cover
    // columns 380 to 630, which is 251 pixels.
    int left, top, right, bottom;
};
constexpr Region Regions[] = {
    {"panel lettering", 10, 41, 349, 381}, {"initials", 380, 30, 630, 150},
    {"heading", 370, 150, 630, 200},       {"film strip", 370, 240, 636, 350},
    {"credit", 10, 400, 350, 440},
};

// Turns four bit planes, stored one after another with 80 bytes to a row, into one palette index
// per pixel. The pixel at (10, 1) is read from byte 81 of each plane with the mask 0x80 >> 2 =
// 0x20; set in planes 0 and 3 alone it becomes 1 + 8 = 9.
dataset::IndexedImage fromPlanes(const Bytes& planes, int height) {
    // The pixels must start at zero, since the loop below only ORs bits into them.
    dataset::IndexedImage image{640, height, Bytes(static_cast<size_t>(640) * height), {}};
    // The plane length comes from the data, not from the height, so the height passed in has to
    // match: 479 rows take 80 * 479 = 38320 bytes a plane.
    const size_t plane = planes.size() / 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 640; ++x)
            for (int k = 0; k < 4; ++k)
                if (planes[k * plane + static_cast<size_t>(y) * 80 + x / 8] & (0x80 >> (x % 8)))
                    image.pixels[static_cast<size_t>(y) * 640 + x] |= static_cast<uint8_t>(1 << k);
    return image;
}

// Compares palette indexes, not colours, so two pictures that differ in their palettes alone count
// as the same. Both must be 640 wide and reach down to r.bottom.
bool sameIn(const dataset::IndexedImage& a, const dataset::IndexedImage& b, const Region& r) {
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            if (a.pixels[static_cast<size_t>(y) * 640 + x] !=
                b.pixels[static_cast<size_t>(y) * 640 + x])
                return false;
    return true;
}

// The hue of a palette entry, in degrees, on the blue-yellow and red-green
// axes the palettes turn on.
double hueOf(const std::array<uint8_t, 48>& palette, int entry) {
    const double r = palette[3 * entry], g = palette[3 * entry + 1], b = palette[3 * entry + 2];
    // Taking the brightness off red and blue leaves the colour difference alone. Pure red at 63
    // gives y = 18.8, so the point (b - y, r - y) is (-18.8, 44.2) and the hue about 113 degrees.
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    return std::atan2(r - y, b - y) * 180 / M_PI;
}

struct LookCase {
    // Used as a folder name, a file name and inside a shell command, so it must be unique and hold
    // no single quote.
    const char* name;
    const char* index;
    // Counted from 0, while the index counts from 1: "start | 3" gives 2, and an index without the
    // key gives 0.
    int startRow;
    const char* title; // as the console screens show it
};

// The first case has no colour line and so takes the branch of the test that expects the sample's
// palettes; the other two must have turned hues.
const LookCase Cases[] = {
    {"TitleAlone", "title | A Summer by the Sea 2024\n", 0, "A Summer by the Sea 2024"},
    {"EveryKey",
     "title | Kalmar Harbour Days\nevent | KALMAR\nyear | 2023\ninitials | AB\n"
     "heading | Our Trip\ncredit | photos by Anna and Bo\nstrip | f.png g.png h.png\n"
     "colour | #8A4B2A\nstart | 3\n",
     2, "Kalmar Harbour Days"},
    {"LettersOfTheirOwn",
     "title | Sommar på Tjörn\nevent | Tjörn\ninitials | ÅK\nstrip | i.png d.png b.png\n"
     "colour | #3A7A4A\nstart | 2\n",
     1, "Sommar på Tjörn"},
};

// build() leaves the bytes of the latest photo file in `file` and what follows its records in
// `chunk`. The next build() overwrites both, so a case is checked completely before the next one
// is built.
class ReportLook : public ::testing::Test {
  protected:
    // Eight photos a.png ... h.png in two slide shows and a text, and the
    // index of the case; nothing else.
    dataset::DataSet build(const LookCase& c) {
        const fs::path folder = dir / c.name;
        fs::create_directories(folder / "photos");
        fs::create_directories(folder / "texts");
        std::string captions, first = " | photos", second = " | photos";
        // Nine passes make a.png to i.png: the first four go to the row "The beach", the other
        // five to "The harbour".
        for (int n = 0; n < 9; ++n) {
            const std::string name = std::string(1, char('a' + n)) + ".png";
            vlt::RgbImage image{160, 100, std::vector<std::uint8_t>(160 * 100 * 3)};
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 160; ++x) {
                    std::uint8_t* p = &image.rgb[(static_cast<size_t>(y) * 160 + x) * 3];
                    // The factors depend on n, so the nine pictures differ; values past 255 wrap
                    // round, as with x = 100 and n = 8, where 900 % 256 is 132.
                    p[0] = std::uint8_t(x * (n + 1) % 256);
                    p[1] = std::uint8_t(y * 2 + n * 25);
                    p[2] = std::uint8_t((x + y) * (9 - n) % 256);
                }
            test::writeFile(folder / "photos" / name, vlt::encodeRgbPng(image));
            captions += name + " | Picture " + std::to_string(n + 1) + " | by the sea\n";
            (n < 4 ? first : second) += " " + name;
        }
        test::writeText(folder / "captions.txt", captions);
        // Three menu rows, so a start of 3 in an index names the last of them.
        test::writeText(folder / "menu.txt", "    The beach" + first + "\n    The harbour" +
                                                 second + "\n    Notes | text notes.txt\n");
        test::writeText(folder / "texts" / "notes.txt", "We went to the sea.\n");
        test::writeText(folder / "index.txt", c.index);

        const fs::path built = dir / (std::string(c.name) + ".vlt");
        // EXPECT rather than ASSERT here: a fatal assertion returns without a value, which does
        // not compile in a function that returns one.
        EXPECT_EQ(run("build -q '" + folder.string() + "' -o '" + built.string() + "'"), 0);
        EXPECT_EQ(test::readText(dir / "stderr"), "") << "a drawn piece broke a rule";
        file = test::readText(built);
        const size_t records = 9 * vlt::RecordSize;
        // With nothing behind the nine records there is no chunk to parse; the empty set returned
        // stops the caller at its check of menuBackground.
        if (file.size() <= records) return {};
        chunk.assign(file.begin() + static_cast<long>(records), file.end());
        auto parsed = dataset::parseChunk(chunk);
        // `set` points into the local `parsed`, so the data is moved out before that goes away.
        if (auto* set = std::get_if<dataset::DataSet>(&parsed)) return std::move(*set);
        ADD_FAILURE() << std::get<dataset::ChunkFault>(parsed).what;
        return {};
    }

    // vlt with these arguments; its status, and what it said in dir/stderr.
    int run(const std::string& args) {
        // Only the program and the stderr path are quoted here; callers quote the paths inside
        // `args` themselves.
        const std::string command = std::string("'") + VLT_EXECUTABLE + "' " + args + " 2>'" +
                                    (dir / "stderr").string() + "' >/dev/null";
        // std::system() returns a wait status, from which the macros below take the exit code.
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status)) << command;
        // A non-zero status is itself a failure that quotes the tool's message, so run() suits
        // only commands that are meant to succeed.
        if (WEXITSTATUS(status) != 0) ADD_FAILURE() << test::readText(dir / "stderr");
        return WEXITSTATUS(status);
    }

    // Must stay above `dir`, which is initialised from it: members are initialised in the order
    // they are declared.
    test::ScratchDirectory scratch;
    const fs::path dir = scratch.path();
    std::string file;
    Bytes chunk;
};

TEST_F(ReportLook, EachFolderIsDrawnFromItsOwnIndex) {
    const dataset::DataSet sample = dataset::builtinDataSet();
    // Starts with the sample's picture and gains one per case, so each new menu is compared with
    // the sample's and with those of the earlier cases.
    std::map<std::string, dataset::IndexedImage> menus{
        {"the sample", fromPlanes(sample.menuBackground, 479)}};
    for (const LookCase& c : Cases) {
        SCOPED_TRACE(c.name);
        const dataset::DataSet set = build(c);
        ASSERT_FALSE(set.menuBackground.empty());

        // Every rule a supplied picture is held to.
        dataset::Report report;
        const auto menu = fromPlanes(set.menuBackground, 479);
        EXPECT_TRUE(dataset::checkMenuBackground(menu, "menu", set.menuPalette, report));
        EXPECT_TRUE(dataset::checkTextBanner(fromPlanes(set.textBanner, 145), "banner",
                                             set.textPalette, report));
        // Warnings are let through; errors fail the test with their text.
        for (const auto& d : report.diagnostics())
            if (d.isError) ADD_FAILURE() << d.text();

        // No word of the sample's anywhere in what the folder adds to its photos.
        const std::string words(chunk.begin(), chunk.end());
        for (const char* name :
             {"VORN", "Vorn", "QUARTINE", "Quartine", "Tarnwick", "Bryle", "Ollow", "Amulize",
              "Ferrox", "Mildew", "Quillhaven", "Video-Vellorum"})
            EXPECT_EQ(words.find(name), std::string::npos) << name;

        // The console screens name the report.
        const std::string title = cp437::fromUtf8(c.title).bytes;
        // The title was converted to code page 437 first, because the screens hold one byte a
        // letter, where UTF-8 takes two for the å of "Sommar på Tjörn".
        EXPECT_NE(std::string(set.startBanner.begin(), set.startBanner.end()).find(title),
                  std::string::npos);
        EXPECT_NE(std::string(set.exitScreen.begin(), set.exitScreen.end()).find(title),
                  std::string::npos);
        EXPECT_NE(std::string(set.exitScreen.begin(), set.exitScreen.end()).find("The harbour"),
                  std::string::npos)
            << "the credits name the rows";

        EXPECT_EQ(set.startRow, c.startRow);
        const bool ownColour = std::string(c.index).find("colour") != std::string::npos;
        if (!ownColour) {
            EXPECT_EQ(set.menuPalette, sample.menuPalette);
            EXPECT_EQ(set.textPalette, sample.textPalette);
        } else {
            for (const int entry : {0, 8, 9, 14, 15})
                EXPECT_GT(
                    std::abs(hueOf(set.menuPalette, entry) - hueOf(sample.menuPalette, entry)), 30)
                    << "menu entry " << entry;
            EXPECT_GT(std::abs(hueOf(set.textPalette, 2) - hueOf(sample.textPalette, 2)), 30);
            // Bytes 12 to 23 are entries 4 to 7, at three bytes an entry.
            EXPECT_EQ(std::vector(set.menuPalette.begin() + 12, set.menuPalette.begin() + 24),
                      std::vector(sample.menuPalette.begin() + 12, sample.menuPalette.begin() + 24))
                << "the labels keep their colours";
        }

        // Unpacked, the drawn art and screens are the folder's own files, and
        // it builds into the same bytes.
        const fs::path unpacked = dir / (std::string(c.name) + "-unpacked");
        const fs::path again = dir / (std::string(c.name) + "-again.vlt");
        EXPECT_EQ(run("unpack '" + (dir / (std::string(c.name) + ".vlt")).string() + "' '" +
                      unpacked.string() + "'"),
                  0);
        for (const char* piece : {"art/menu_background.png", "art/text_banner.png",
                                  "console/start_banner.txt", "console/exit_screen.txt"})
            EXPECT_TRUE(fs::exists(unpacked / piece)) << piece;
        // The unpacked index states the start row even where the case's own index left it out:
        // TitleAlone gets "start | 1".
        EXPECT_NE(test::readText(unpacked / "index.txt")
                      .find("start | " + std::to_string(c.startRow + 1) + "\n"),
                  std::string::npos);
        EXPECT_EQ(run("build -q '" + unpacked.string() + "' -o '" + again.string() + "'"), 0);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
        EXPECT_TRUE(test::readText(again) == file) << "rebuilt from its unpacked folder";

        for (const auto& [other, picture] : menus)
            for (const Region& r : Regions)
                EXPECT_FALSE(sameIn(menu, picture, r)) << r.name << " as " << other << "'s";
        // Added after the comparison, or the menu would be compared with itself.
        menus.emplace(c.name, menu);
    }
}

// What the index leaves out comes from the title.
TEST(ReportWords, WhatTheIndexLeavesOutComesFromTheTitle) {
    // The expected words show the rules at work: the year at the end of "Kalmar 2024" is split off
    // and gives no initial, "A Summer by the Sea" yields SUMMER and SS, and Ö is handled as a
    // letter like the others.
    const struct {
        const char* title;
        dataset::art::Words words;
    } cases[] = {
        {"Kalmar 2024",
         {"Kalmar 2024", "KALMAR", "2024", "K", "Kalmar 2024", "", "a photo report, 2024"}},
        {"A Summer by the Sea",
         {"A Summer by the Sea", "SUMMER", "", "SS", "A Summer by the Sea", "", "a photo report"}},
        {"Vorn / Quartine 1995",
         {"Vorn / Quartine 1995", "QUARTINE", "1995", "VQ", "Vorn / Quartine 1995", "",
          "a photo report, 1995"}},
        {"Öland", {"Öland", "ÖLAND", "", "Ö", "Öland", "", "a photo report"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(dataset::art::wordsFor(c.title, {}), c.words);
    }
    // A key set to an empty string differs from one left out: the year stays empty here, where the
    // first case above filled in 2024.
    dataset::Look look;
    look.heading = "Our Trip";
    look.year = "";
    look.credit = "";
    const auto words = dataset::art::wordsFor("Kalmar 2024", look);
    EXPECT_EQ(words.subtitle, "KALMAR 2024") << "the title under a heading of its own";
    EXPECT_EQ(words.year, "");
    EXPECT_EQ(words.credit, "");
}

} // namespace
