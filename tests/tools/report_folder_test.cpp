// Report folders: what one edit changes, the faults of broken folders, and a
// small report of one's own.
#include "dataset/art.h"
#include "dataset/data_set.h"
#include "dataset/folder.h"
#include "dataset/install.h"
#include "lib/png_io.h"
#include "vlt/image_io.h"
#include "vlt/record.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each writes the file, making its folder first where it is new.
void spit(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    test::writeText(p, bytes);
}

void spit(const fs::path& p, const test::Bytes& bytes) {
    fs::create_directories(p.parent_path());
    test::writeFile(p, bytes);
}

// Replaces the first `from` in the file with `to`.
void edit(const fs::path& p, const std::string& from, const std::string& to) {
    std::string text = test::readText(p);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << p;
    text.replace(at, from.size(), to);
    spit(p, text);
}

class ReportFolder : public ::testing::Test {
  protected:
    struct Outcome {
        int status;
        std::string err;
    };
    Outcome vlt(const std::string& args) {
        const std::string command = std::string("'") + VLT_EXECUTABLE + "' " + args + " 2>'" +
                                    (dir / "stderr").string() + "' </dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readText(dir / "stderr")};
    }

    // A small report: `photos` pictures a.png, b.png, ... and three rows.
    fs::path smallReport(int photos) {
        const fs::path report = dir / "mine";
        std::string captions, first, second;
        for (int n = 0; n < photos; ++n) {
            const std::string name = std::string(1, char('a' + n % 26)) +
                                     (n >= 26 ? std::to_string(n / 26) : "") + ".png";
            vlt::RgbImage image{64, 40, std::vector<std::uint8_t>(64 * 40 * 3)};
            for (size_t i = 0; i < image.rgb.size(); ++i)
                image.rgb[i] = std::uint8_t(i * (n + 3) % 251);
            spit(report / "photos" / name, vlt::encodeRgbPng(image));
            captions += name + " | Picture " + std::to_string(n + 1) + " | on the beach\n";
            (n % 2 ? second : first) += " " + name;
        }
        spit(report / "captions.txt", captions);
        spit(report / "menu.txt", "    Summer 2026 | photos" + first +
                                      "\n    The evenings | photos" + second +
                                      "\n    What we did | text notes.txt\n");
        spit(report / "texts" / "notes.txt", "  Notes\n\nWe went to the sea.\n");
        spit(report / "index.txt", "title | A Summer by the Sea\n");
        return report;
    }

    test::ScratchDirectory scratch;
    const fs::path dir = scratch.path();
};

dataset::DataSet readOrFail(const fs::path& folder) {
    dataset::Report report;
    const dataset::DataSet builtin = dataset::builtinDataSet();
    dataset::DataSet set = dataset::readFolder(folder, report, &builtin);
    for (const auto& d : report.diagnostics())
        ADD_FAILURE() << d.text();
    return set;
}

// Read, and drawn where the sample leaves its art to be drawn, with the
// film strip from the sample photo file, as the build draws the built-in set.
TEST_F(ReportFolder, TheSampleFolderReadsAsTheBuiltInSet) {
    const vlt::PhotoFile photos = vlt::readPhotoFile(fs::path(VELLORUM_SAMPLE_DIR) / "report.vlt");
    dataset::Report report;
    const dataset::DataSet builtin = dataset::builtinDataSet();
    const dataset::Sources sources{fs::path(VELLORUM_SOURCE_DIR) / "data", false};
    dataset::Folder folder = dataset::packFolder(sources, report, &builtin);
    EXPECT_TRUE(folder.toDraw.menuBackground && folder.toDraw.textBanner);
    dataset::art::drawMissing(
        folder, sources,
        [&](int n) {
            const vlt::Record& r = photos.records.at(static_cast<size_t>(n) - 1);
            return std::optional(dataset::art::Photo{r.palette.data(), r.pixels.data()});
        },
        report);
    for (const auto& d : report.diagnostics())
        ADD_FAILURE() << d.text();
    EXPECT_TRUE(folder.set == builtin);
    EXPECT_EQ(folder.set.startRow, 6);
}

TEST_F(ReportFolder, OneEditChangesThatOneThingAndNothingElse) {
    struct Case {
        const char* name;
        const char* file;
        const char* from;
        const char* to;
        std::function<void(dataset::DataSet& edited, const dataset::DataSet& sample)> undo;
    };
    const Case cases[] = {
        {"a label", "menu.txt", "Pictures:    Amiga Shots", "Pictures:    Amiga Days",
         [](dataset::DataSet& e, const dataset::DataSet& s) {
             // Row 13 only: its 41 bytes.
             for (int i = 0; i < 25 * 41; ++i)
                 if (i / 41 != 13) {
                     EXPECT_EQ(e.menuLabels[i], s.menuLabels[i]) << i;
                 }
             e.menuLabels = s.menuLabels;
         }},
        {"a caption", "captions.txt", "05.png | Orvo, the main organiser of VORN",
         "05.png | Orvo, who organised VORN",
         [](dataset::DataSet& e, const dataset::DataSet& s) {
             for (int i = 0; i < 73 * 76; ++i)
                 if (i / 76 != 4) {
                     EXPECT_EQ(e.captions[i], s.captions[i]) << i;
                 }
             e.captions = s.captions;
         }},
        {"a text line", "texts/credits.txt", "Code", "Programming",
         [](dataset::DataSet& e, const dataset::DataSet& s) {
             ASSERT_EQ(e.texts.size(), s.texts.size());
             EXPECT_EQ(std::count(e.texts[3].begin(), e.texts[3].end(), 0xFF),
                       std::count(s.texts[3].begin(), s.texts[3].end(), 0xFF));
             e.texts[3] = s.texts[3];
         }},
        {"a row's photos", "menu.txt", "photos 26.png 27.png", "photos 27.png 26.png",
         [](dataset::DataSet& e, const dataset::DataSet& s) {
             EXPECT_EQ(e.photoLists[6], (dataset::Bytes{27, 26}));
             e.photoLists[6] = s.photoLists[6];
         }},
    };
    const dataset::DataSet sample = readOrFail(fs::path(VELLORUM_SOURCE_DIR) / "data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = dir / "copy";
        fs::remove_all(copy);
        fs::copy(fs::path(VELLORUM_SOURCE_DIR) / "data", copy, fs::copy_options::recursive);
        edit(copy / c.file, c.from, c.to);
        dataset::DataSet edited = readOrFail(copy);
        EXPECT_FALSE(edited == sample) << "the edit changed nothing";
        c.undo(edited, sample);
        EXPECT_TRUE(edited == sample) << "the edit changed more than " << c.name;
    }
}

TEST_F(ReportFolder, ThreeRowsAndTwentyPhotosOfOnesOwn) {
    const fs::path report = smallReport(20);
    // Named in capitals on disk, as a camera card has them: the same photo.
    fs::rename(report / "photos/a.png", report / "photos/A.PNG");
    fs::remove(report / "index.txt"); // titled after the folder
    const fs::path built = dir / "report.vlt";
    const Outcome o = vlt("build '" + report.string() + "/' -o '" + built.string() + "'");
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string bytes = test::readText(built);
    ASSERT_GT(bytes.size(), 20 * vlt::RecordSize);
    const auto parsed = dataset::parseChunk(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 20 * vlt::RecordSize,
                  bytes.size() - 20 * vlt::RecordSize));
    ASSERT_TRUE(std::holds_alternative<dataset::DataSet>(parsed))
        << std::get<dataset::ChunkFault>(parsed).what;
    const auto& set = std::get<dataset::DataSet>(parsed);
    EXPECT_EQ(set.photoCount, 20);
    EXPECT_EQ(set.title, "mine");
    ASSERT_EQ(set.photoLists.size(), 2u);
    EXPECT_EQ(set.photoLists[0], (dataset::Bytes{1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));
    EXPECT_EQ(set.menuRows[0], (dataset::MenuRow{data::RowKind::SlideShow, 0}));
    EXPECT_EQ(set.menuRows[1], (dataset::MenuRow{data::RowKind::SlideShow, 1}));
    EXPECT_EQ(set.menuRows[2], (dataset::MenuRow{data::RowKind::Text, 0}));
    EXPECT_EQ(set.menuRows[3], dataset::MenuRow{});
    EXPECT_EQ(std::string(set.menuLabels.begin(), set.menuLabels.begin() + 41),
              "    Summer 2026" + std::string(26, ' '));
    // Left out of the folder, the strips are the sample's; the menu's own
    // art is drawn, and it opens on the first row.
    EXPECT_EQ(set.bottomStrip, dataset::builtinDataSet().bottomStrip);
    EXPECT_NE(set.menuBackground, dataset::builtinDataSet().menuBackground);
    EXPECT_EQ(set.startRow, 0);
}

TEST_F(ReportFolder, EachFaultOfABrokenFolderNamesFileAndLine) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> breakIt;
        const char* fault;             // file relative to the folder, then what
        const char* notSaid = nullptr; // a name no fault should be about
    };
    const Case cases[] = {
        {"missing photo", [](const fs::path& r) { fs::remove(r / "photos/b.png"); },
         "captions.txt:2: b.png is not in photos/"},
        {"unreadable image", [](const fs::path& r) { spit(r / "photos/c.png", "not a picture"); },
         "photos/c.png: not a picture vlt reads"},
        {"damaged image",
         [](const fs::path& r) {
             const std::string png = test::readText(r / "photos/c.png");
             spit(r / "photos/c.png", png.substr(0, png.size() / 2));
         },
         "photos/c.png: damaged PNG"},
        {"uncaptioned photo",
         [](const fs::path& r) { fs::copy_file(r / "photos/a.png", r / "photos/z.png"); },
         "photos/z.png: has no line in captions.txt"},
        {"caption too long",
         [](const fs::path& r) { edit(r / "captions.txt", "Picture 2", std::string(39, 'x')); },
         "captions.txt:2: the first line has 39 characters"},
        {"text line past 80 columns",
         [](const fs::path& r) { edit(r / "texts/notes.txt", "sea.", std::string(80, 'a')); },
         "texts/notes.txt:3: line has 95 characters; at most 80"},
        {"too many pages",
         [](const fs::path& r) {
             std::string many;
             for (int i = 0; i < 520; ++i)
                 many += "line\n";
             spit(r / "texts/notes.txt", many);
         },
         "texts/notes.txt: 520 lines make 21 pages"},
        {"label past 41",
         [](const fs::path& r) { edit(r / "menu.txt", "Summer 2026", std::string(40, 'S')); },
         "menu.txt:1: row 0 has 44 characters"},
        {"row names a photo not in the folder",
         [](const fs::path& r) { edit(r / "menu.txt", "photos a.png", "photos q.png a.png"); },
         "menu.txt:1: q.png has no line in captions.txt"},
        {"text not there", [](const fs::path& r) { fs::remove(r / "texts/notes.txt"); },
         "texts/notes.txt: missing source"},
        {"picture of the wrong size",
         [](const fs::path& r) {
             vlt::Record record;
             spit(r / "art/bottom_strip.png", vlt::encodeRecordPng(record));
         },
         "art/bottom_strip.png: is 320x200, need 320x10"},
        {"picture in the wrong colours",
         [](const fs::path& r) {
             // Colour 0 is the photo's border, which the fades take down.
             pngio::IndexedImage strip{320, 10, pngio::Bytes(320 * 10, 1), {}};
             strip.indices[5 * 320 + 7] = 0;
             for (int i = 0; i < 16; ++i)
                 strip.palette.push_back({std::uint8_t(i * 16), 0, 0});
             pngio::Bytes png;
             std::string error;
             ASSERT_TRUE(pngio::encodeIndexed(strip, png, error)) << error;
             spit(r / "art/bottom_strip.png", png);
         },
         "art/bottom_strip.png: pixel (7, 5) has colour 0; the strips use colours 1..13 only"},
        {"a photo past the 73",
         [](const fs::path& r) {
             std::string more;
             for (int n = 5; n < 74; ++n) {
                 const std::string name = "x" + std::to_string(n) + ".png";
                 fs::copy_file(r / "photos/a.png", r / "photos" / name);
                 more += name + " | Another | \n";
             }
             spit(r / "captions.txt", test::readText(r / "captions.txt") + more);
         },
         "captions.txt:74: a 74th photo; a report holds at most 73", "x73.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "mine");
        const fs::path report = smallReport(5);
        c.breakIt(report);
        const fs::path built = dir / "report.vlt";
        spit(built, "an older report");
        const Outcome o = vlt("build -q '" + report.string() + "' -o '" + built.string() + "'");
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find((report / c.fault).string()), std::string::npos) << o.err;
        if (c.notSaid) {
            EXPECT_EQ(o.err.find(c.notSaid), std::string::npos) << o.err;
        }
        EXPECT_EQ(test::readText(built), "an older report") << "the existing file was touched";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3)
            << "something was left beside the output";
    }

    // Every fault of one run at once.
    fs::remove_all(dir / "mine");
    const fs::path report = smallReport(5);
    fs::remove(report / "photos/b.png");
    edit(report / "menu.txt", "What we did", std::string(42, 'W'));
    const Outcome o =
        vlt("build -q '" + report.string() + "' -o '" + (dir / "new.vlt").string() + "'");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("captions.txt:2: b.png is not in photos/"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("menu.txt:3: row 2 has 46 characters"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir / "new.vlt"));
}

TEST_F(ReportFolder, EachPhotoIsFramedAsItsCaptionLineAsks) {
    // A wide picture: flat red on the left, a fine blue and white check on
    // the right, so that a crop's place shows in its colours.
    vlt::RgbImage wide{960, 200, std::vector<std::uint8_t>(960 * 200 * 3)};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 960; ++x) {
            std::uint8_t* p = &wide.rgb[(std::size_t(y) * 960 + x) * 3];
            const bool white = x >= 480 && ((x / 16 + y / 16) % 2 == 0);
            p[0] = x < 480 ? 220 : white ? 255 : 20;
            p[1] = x < 480 ? 30 : white ? 255 : 40;
            p[2] = x < 480 ? 30 : white ? 255 : 220;
        }
    const fs::path report = dir / "framed";
    const char* const framings[] = {"", "0% 50%", "100% 50%", "attention", "fit"};
    std::string captions;
    for (int k = 0; k < 5; ++k) {
        const std::string name = "p" + std::to_string(k) + ".png";
        spit(report / "photos" / name, vlt::encodeRgbPng(wide));
        captions += name + " " + framings[k] + " | Photo | \n";
    }
    spit(report / "captions.txt", captions);
    spit(report / "menu.txt", "Row | photos p0.png\n");
    const fs::path built = dir / "framed.vlt";
    const Outcome o = vlt("build -q '" + report.string() + "' -o '" + built.string() + "'");
    ASSERT_EQ(o.status, 0) << o.err;
    const auto file = vlt::readPhotoFile(built);
    ASSERT_GE(file.records.size(), 5u);

    // How red the left and right ends of the middle row are, and whether the
    // top row is the black of a letterbox.
    struct Look {
        bool redLeft, redRight, blackTop;
    };
    auto look = [](const vlt::Record& record) {
        const vlt::RgbImage shown = vlt::renderRecord(record);
        auto red = [&](int x) {
            const std::uint8_t* p = &shown.rgb[(std::size_t(100) * 320 + x) * 3];
            return p[0] > 150 && p[2] < 100;
        };
        const std::uint8_t* top = &shown.rgb[(std::size_t(0) * 320 + 160) * 3];
        return Look{red(5), red(314), top[0] + top[1] + top[2] < 30};
    };
    const struct {
        const char* framing;
        Look due;
    } expected[] = {
        {"centre", {true, false, false}},      {"left edge", {true, true, false}},
        {"right edge", {false, false, false}}, {"attention: the check", {false, false, false}},
        {"fit", {true, false, true}},
    };
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(expected[k].framing);
        const Look seen = look(file.records[std::size_t(k)]);
        EXPECT_EQ(seen.redLeft, expected[k].due.redLeft);
        EXPECT_EQ(seen.redRight, expected[k].due.redRight);
        EXPECT_EQ(seen.blackTop, expected[k].due.blackTop);
    }
}

TEST_F(ReportFolder, AFramingWordItDoesNotKnowIsAFaultOfItsLine) {
    const fs::path report = smallReport(3);
    edit(report / "captions.txt", "b.png |", "b.png 30% |");
    edit(report / "captions.txt", "c.png |", "c.png 101% 5% |");
    const Outcome o =
        vlt("build -q '" + report.string() + "' -o '" + (dir / "x.vlt").string() + "'");
    EXPECT_EQ(o.status, 1);
    for (const char* line : {":2: after the file name comes", ":3: after the file name comes"})
        EXPECT_NE(o.err.find((report / "captions.txt").string() + line), std::string::npos)
            << o.err;
}

TEST_F(ReportFolder, BuildNeverWritesOverOneOfTheFoldersSources) {
    const fs::path report = smallReport(3);
    // What build reads, wherever it is in the folder; each stays as it was.
    for (const char* source : {"menu.txt", "texts/notes.txt", "photos/b.png"}) {
        const std::string before = test::readText(report / source);
        const Outcome o =
            vlt("build -q '" + report.string() + "' -o '" + (report / source).string() + "'");
        EXPECT_EQ(o.status, 1) << source;
        EXPECT_NE(o.err.find((report / source).string() + ": is also an input"), std::string::npos)
            << o.err;
        EXPECT_EQ(test::readText(report / source), before) << source;
    }
    // A report kept beside them is no source: built, then built again over itself.
    for (int time = 0; time < 2; ++time) {
        const Outcome o =
            vlt("build -q '" + report.string() + "' -o '" + (report / "report.vlt").string() + "'");
        EXPECT_EQ(o.status, 0) << o.err;
    }
}

TEST_F(ReportFolder, NewRefusesAFolderThatHoldsAnything) {
    spit(dir / "old" / "keep.txt", "mine");
    const Outcome o = vlt("new '" + (dir / "old").string() + "'");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("is not empty"), std::string::npos) << o.err;
    EXPECT_EQ(test::readText(dir / "old" / "keep.txt"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "old"), fs::directory_iterator()), 1);
}

} // namespace
