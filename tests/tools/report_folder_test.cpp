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
#include <vips/vips.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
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
        std::string err, out;
    };
    // `shell` comes first in the same shell: a variable, or a command vlt
    // runs under. Standard output is kept only where it is asked for.
    Outcome vlt(const std::string& args, const std::string& shell = "", bool keepOut = false) {
        const std::string command = shell + " '" + VLT_EXECUTABLE + "' " + args + " 2>'" +
                                    (dir / "stderr").string() + "' </dev/null" +
                                    (keepOut ? " >'" + (dir / "stdout").string() + "'" : "");
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readText(dir / "stderr"),
                keepOut ? test::readText(dir / "stdout") : ""};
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

// The data set a built report carries behind its `photos` records.
dataset::DataSet chunkOf(const fs::path& built, std::size_t photos) {
    const std::string bytes = test::readText(built);
    if (bytes.size() < photos * vlt::RecordSize) return {};
    const auto parsed = dataset::parseChunk(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + photos * vlt::RecordSize,
                  bytes.size() - photos * vlt::RecordSize));
    if (const auto* set = std::get_if<dataset::DataSet>(&parsed)) return *set;
    ADD_FAILURE() << std::get<dataset::ChunkFault>(parsed).what;
    return {};
}

// The lines of `text` that hold `words`.
std::vector<std::string> linesWith(const std::string& text, const std::string& words) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(words) != std::string::npos) found.push_back(line);
    return found;
}

// A JPEG as a camera writes one: a flat colour, and when `taken` is given
// its EXIF DateTimeOriginal.
void writeJpeg(const fs::path& file, std::array<std::uint8_t, 3> colour,
               const std::string& taken = "", int width = 64, int height = 40) {
    ASSERT_EQ(VIPS_INIT("tests_tools"), 0);
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < width * height; ++i)
        rgb.insert(rgb.end(), colour.begin(), colour.end());
    VipsImage* image = vips_image_new_from_memory_copy(rgb.data(), rgb.size(), width, height, 3,
                                                       VIPS_FORMAT_UCHAR);
    ASSERT_NE(image, nullptr);
    if (!taken.empty()) vips_image_set_string(image, "exif-ifd2-DateTimeOriginal", taken.c_str());
    fs::create_directories(file.parent_path());
    const int failed = vips_jpegsave(image, file.c_str(), nullptr);
    g_object_unref(image);
    ASSERT_EQ(failed, 0) << vips_error_buffer();
}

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
        {"caption too long",
         [](const fs::path& r) { edit(r / "captions.txt", "Picture 2", std::string(39, 'x')); },
         "captions.txt:2: the first line has 39 characters"},
        {"text line past 80 columns",
         [](const fs::path& r) { edit(r / "texts/notes.txt", "sea.", std::string(80, 'a')); },
         "texts/notes.txt:3: line has 95 characters; at most 80"},
        {"a character without a letter in the font",
         [](const fs::path& r) { edit(r / "captions.txt", "Picture 1", "5 \xE2\x82\xAC"); },
         "captions.txt:1: the first line: '\xE2\x82\xAC' (U+20AC) in column 3 has no letter in "
         "the font"},
        {"a caption names a photo with a space in its name",
         [](const fs::path& r) {
             fs::rename(r / "photos/b.png", r / "photos/b 2.png");
             edit(r / "captions.txt", "b.png |", "b 2.png |");
         },
         "captions.txt:2: 'b 2.png': file names here may not hold spaces"},
        {"a row names a photo with a space in its name",
         [](const fs::path& r) {
             fs::copy_file(r / "photos/a.png", r / "photos/a 2.png");
             edit(r / "menu.txt", "photos a.png", "photos a 2.png");
         },
         "menu.txt:1: 'a 2.png': file names here may not hold spaces"},
        {"a row names a text with a space in its name",
         [](const fs::path& r) {
             fs::rename(r / "texts/notes.txt", r / "texts/my notes.txt");
             edit(r / "menu.txt", "text notes.txt", "text my notes.txt");
         },
         "menu.txt:3: 'my notes.txt': file names here may not hold spaces"},
        {"the index names a text with a space in its name",
         [](const fs::path& r) {
             fs::rename(r / "texts/notes.txt", r / "texts/my notes.txt");
             spit(r / "menu.txt", "Row | photos a.png\n");
             spit(r / "index.txt", "texts | my notes.txt\n");
         },
         "index.txt:1: 'my notes.txt': file names here may not hold spaces", "notes.txt is not"},
        {"label past 41",
         [](const fs::path& r) { edit(r / "menu.txt", "Summer 2026", std::string(40, 'S')); },
         "menu.txt:1: row 0 has 44 characters"},
        {"row names a photo not in the folder",
         [](const fs::path& r) { edit(r / "menu.txt", "photos a.png", "photos q.png a.png"); },
         "menu.txt:1: q.png has no line in captions.txt"},
        {"text not there", [](const fs::path& r) { fs::remove(r / "texts/notes.txt"); },
         "menu.txt:3: notes.txt is not in texts/"},
        {"text not there, in the index",
         [](const fs::path& r) {
             fs::remove(r / "texts/notes.txt");
             spit(r / "menu.txt", "Row | photos a.png\n");
             spit(r / "index.txt", "title | Tea\n\ntexts | notes.txt\n");
         },
         "index.txt:3: notes.txt is not in texts/"},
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

// A folder or a file from someone else decides nothing beyond its own
// contents: each case is refused at once (no FIFO is waited on, no device
// read), naming what is wrong, and whatever a name holds is printed
// escaped.
TEST_F(ReportFolder, HostileFoldersAndFilesAreRefusedNamingWhatIsWrong) {
    const fs::path outside = dir / "outside";
    const auto quoted = [](const fs::path& p) { return "'" + p.string() + "'"; };
    const auto build = [&](const fs::path& r) {
        return "build -q " + quoted(r) + " -o " + quoted(dir / "out.vlt");
    };
    const auto fifo = [](const fs::path& p) {
        fs::remove(p);
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
    };
    // Sparse: read whole, it would take minutes.
    const auto huge = [](const fs::path& p) {
        test::writeText(p, "line\n");
        fs::resize_file(p, std::uintmax_t(4) << 30);
    };
    const auto linkOut = [&](const fs::path& p, const std::string& name) {
        fs::create_directories(outside);
        fs::rename(p, outside / name);
        fs::create_symlink(outside / name, p);
    };
    struct Case {
        const char* name;
        std::function<std::string(const fs::path& report)> prepare; // gives vlt's arguments
        int status;
        std::string says;
        std::string shell = "";
    };
    const std::string esc = "\x1b[2J\n";
    const Case cases[] = {
        {"a text linked out of the folder",
         [&](const fs::path& r) { return linkOut(r / "texts/notes.txt", "notes.txt"), build(r); },
         1,
         "mine/texts/notes.txt: is a symbolic link to " + (outside / "notes.txt").string() +
             ", outside the folder"},
        {"a folder of the texts linked out of it",
         [&](const fs::path& r) { return linkOut(r / "texts", "texts"), build(r); }, 1,
         "mine/texts: is a symbolic link to " + outside.string() + "/texts, outside the folder"},
        {"a picture linked out of the folder",
         [&](const fs::path& r) {
             fs::create_directories(r / "art");
             fs::copy_file(fs::path(VELLORUM_SOURCE_DIR) / "data/art/bottom_strip.png",
                           r / "art/bottom_strip.png");
             linkOut(r / "art/bottom_strip.png", "strip.png");
             return build(r);
         },
         1, "mine/art/bottom_strip.png: is a symbolic link to " + (outside / "strip.png").string()},
        {"a photo linked out of the folder",
         [&](const fs::path& r) { return linkOut(r / "photos/b.png", "b.png"), build(r); }, 1,
         "mine/photos/b.png: is a symbolic link to " + (outside / "b.png").string()},
        {"a photo linked to another inside is followed",
         [&](const fs::path& r) {
             fs::remove(r / "photos/b.png");
             fs::create_symlink("a.png", r / "photos/b.png");
             return build(r);
         },
         0, ""},
        {"a text that is a FIFO",
         [&](const fs::path& r) { return fifo(r / "texts/notes.txt"), build(r); }, 1,
         "mine/texts/notes.txt: is a FIFO (named pipe), not a regular file"},
        {"a photo that is a FIFO",
         [&](const fs::path& r) { return fifo(r / "photos/b.png"), build(r); }, 1,
         "mine/photos/b.png: is a FIFO (named pipe), not an image"},
        {"a huge text", [&](const fs::path& r) { return huge(r / "texts/notes.txt"), build(r); }, 1,
         "mine/texts/notes.txt: is larger than 47,248 bytes, the most read of it; the texts "
         "together have room for 11,808 bytes"},
        {"huge captions", [&](const fs::path& r) { return huge(r / "captions.txt"), build(r); }, 1,
         "mine/captions.txt: is larger than 64 KiB"},
        {"a sixth text",
         [&](const fs::path& r) {
             for (const char* name : {"b", "c", "d", "e", "f"})
                 spit(r / "texts" / (std::string(name) + ".txt"), "A text\n");
             spit(r / "index.txt",
                  "title | Six\ntexts | notes.txt b.txt c.txt d.txt e.txt f.txt\n");
             return build(r);
         },
         1, "mine/index.txt:2: 'f.txt' is text 6; a report holds at most 5 texts"},
        {"a photo's name with a newline and ESC",
         [&](const fs::path& r) {
             fs::copy_file(r / "photos/a.png", r / "photos" / ("z" + esc + ".png"));
             return build(r);
         },
         0, "mine/photos/z\\x1B[2J\\n.png: warning: no line in captions.txt names it"},
        {"a text's name with ESC",
         [&](const fs::path& r) {
             spit(r / "index.txt", "title | T\ntexts | notes.txt \x1b]0;x\x07.txt\n");
             return build(r);
         },
         1, "mine/index.txt:2: \\x1B]0;x\\x07.txt is not in texts/"},
        {"pack of a FIFO in a folder",
         [&](const fs::path& r) {
             fifo(r / "photos/x.jpg");
             return "pack -q " + quoted(r / "photos") + " -o " + quoted(dir / "out.vlt");
         },
         1, "mine/photos/x.jpg: is a FIFO (named pipe), not an image"},
        {"pack of /dev/zero",
         [&](const fs::path&) { return "pack -q /dev/zero -o " + quoted(dir / "out.vlt"); }, 1,
         "vlt: /dev/zero: is a character device, not an image"},
        {"strip colours from a FIFO",
         [&](const fs::path& r) {
             fifo(dir / "colours");
             return "pack -q --ui-colours " + quoted(dir / "colours") + " " +
                    quoted(r / "photos/a.png") + " -o " + quoted(dir / "out.vlt");
         },
         1, "colours: is a FIFO (named pipe), not a regular file"},
        {"new of an empty name", [](const fs::path&) { return std::string("new ''"); }, 2,
         "vlt: new needs the name of a folder to make; '' is none"},
        {"check with an unusable TMPDIR",
         [&](const fs::path& r) {
             EXPECT_EQ(vlt(build(r)).status, 0);
             return "check " + quoted(dir / "out.vlt");
         },
         0, "", "TMPDIR=/nowhere/at/all"},
        {"info of a file whose name holds ESC",
         [&](const fs::path& r) {
             EXPECT_EQ(vlt(build(r)).status, 0);
             fs::rename(dir / "out.vlt", dir / ("x" + esc + ".vlt"));
             return "info " + quoted(dir / ("x" + esc + ".vlt"));
         },
         0, "x\\x1B[2J\\n.vlt: 3 records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename() != "stderr") fs::remove_all(entry.path());
        const fs::path report = smallReport(3);
        const std::string args = c.prepare(report);
        // A run that waits on a FIFO fails here instead of hanging the tests.
        const Outcome o = vlt(args, c.shell + " timeout -s KILL 60", true);
        const std::string said = o.err + o.out;
        EXPECT_EQ(o.status, c.status) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_TRUE(std::none_of(said.begin(), said.end(), [](char ch) {
            return (ch >= 0 && ch < 0x20 && ch != '\n') || ch == 0x7F;
        })) << said;
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(dir / "out.vlt"));
            for (const auto& entry : fs::directory_iterator(dir))
                EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary is left";
        }
    }
}

TEST_F(ReportFolder, WhatIsLeftOutOrFoldedIsAWarningAndAFaultWhenStrict) {
    const fs::path report = smallReport(3);
    edit(report / "captions.txt", "Picture 1 | on the beach",
         "Caf\xC3\xA9 with Zo\xC3\xAB | \xE2\x80\x9CStra\xC3\x9F"
         "e\xE2\x80\x9D \xE2\x80\x93 "
         "caf\xC3\xA9\xE2\x80\xA6");
    edit(report / "menu.txt", "Summer 2026", "Sch\xC3\xB6ne Tage");
    fs::copy_file(report / "photos/a.png", report / "photos/left out.png");
    const fs::path built = dir / "report.vlt";
    const Outcome o = vlt("build '" + report.string() + "' -o '" + built.string() + "'");
    ASSERT_EQ(o.status, 0) << o.err;
    // One warning a line, each character named once; the photo left out by name.
    EXPECT_EQ(
        linesWith(o.err, "warning:"),
        (std::vector<std::string>{
            (report / "captions.txt").string() +
                ":1: warning: '\xC3\xA9' shown as 'e'; '\xC3\xAB' shown as 'e'; '\xE2\x80\x9C' "
                "shown as '\"'; '\xC3\x9F' shown as 'ss'; '\xE2\x80\x9D' shown as '\"'; "
                "'\xE2\x80\x93' shown as '-'; '\xE2\x80\xA6' shown as '...'",
            (report / "menu.txt").string() + ":1: warning: '\xC3\xB6' shown as 'o'",
            (report / "photos/left out.png").string() +
                ": warning: no line in captions.txt names it, so the report leaves it out; "
                "names there may not hold spaces: rename the file"}))
        << o.err;
    // The build ends in one line that says what it wrote.
    const std::string last = o.err.substr(o.err.rfind('\n', o.err.size() - 2) + 1);
    EXPECT_EQ(
        last, "vlt: wrote " + built.string() + ": 3 photos in 3 menu rows, 1 text, " + [&] {
            std::string n = std::to_string(fs::file_size(built));
            for (int at = int(n.size()) - 3; at > 0; at -= 3)
                n.insert(std::size_t(at), ",");
            return n;
        }() + " bytes\n");
    const dataset::DataSet set = chunkOf(built, 3);
    auto centred = [](const std::string& line) {
        const std::size_t lead = (38 - line.size()) / 2;
        return std::string(lead, ' ') + line + std::string(38 - line.size() - lead, ' ');
    };
    EXPECT_EQ(std::string(set.captions.begin(), set.captions.begin() + 76),
              centred("Cafe with Zoe") + centred("\"Strasse\" - cafe..."));
    EXPECT_EQ(std::string(set.menuLabels.begin(), set.menuLabels.begin() + 16), "    Schone Tage ");

    // Strict, each is a fault, and nothing is written.
    const std::string before = test::readText(built);
    const Outcome strict =
        vlt("build --strict -q '" + report.string() + "' -o '" + built.string() + "'");
    EXPECT_EQ(strict.status, 1);
    EXPECT_TRUE(linesWith(strict.err, "warning").empty()) << strict.err;
    EXPECT_EQ(linesWith(strict.err, "has no letter in the font (strict, it is not shown").size(),
              8u)
        << strict.err;
    EXPECT_EQ(linesWith(strict.err, "left out.png: no line in captions.txt").size(), 1u)
        << strict.err;
    EXPECT_NE(strict.err.find("vlt: 9 faults in"), std::string::npos) << strict.err;
    EXPECT_EQ(test::readText(built), before);
}

// A picture of `width` x `height`: `band` rows of `top` colour at the top,
// the rest `below`.
vlt::RgbImage banded(int width, int height, int band, std::array<std::uint8_t, 3> top,
                     std::array<std::uint8_t, 3> below) {
    vlt::RgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = y < band ? top : below;
            image.rgb.insert(image.rgb.end(), c.begin(), c.end());
        }
    return image;
}

TEST_F(ReportFolder, APortraitIsCutAboutItsUpperPartAndAttentionFindsItsFace) {
    // A portrait whose top third differs from the rest: red above, blue below.
    const vlt::RgbImage bands = banded(200, 400, 133, {220, 30, 30}, {30, 30, 220});
    // A seated person lower in the picture than a head-and-shoulders one:
    // a face (skin, two dark eyes) at 45% of the height under busy green
    // foliage, above a striped orange coat; the foliage and the coat have
    // the more edges and colour.
    vlt::RgbImage person = banded(200, 400, 0, {0, 0, 0}, {200, 205, 215});
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint8_t* p = &person.rgb[(std::size_t(y) * 200 + x) * 3];
            const double dx = (x - 100) / 35.0, dy = (y - 180) / 45.0;
            auto set = [p](int r, int g, int b) {
                p[0] = std::uint8_t(r), p[1] = std::uint8_t(g), p[2] = std::uint8_t(b);
            };
            if (y < 110)
                ((x / 6 + y / 6) % 2) ? set(30, 150, 40) : set(10, 60, 15);
            else if (y >= 240)
                (x / 5 % 2) ? set(235, 100, 35) : set(90, 30, 10);
            else if (dx * dx + dy * dy <= 1)
                (std::abs(y - 168) < 4 && std::abs(std::abs(x - 100) - 14) < 5)
                    ? set(40, 30, 30)
                    : set(224, 172, 140);
        }
    // Wide enough to be cut at its sides, as every landscape photo is, about its middle.
    const vlt::RgbImage wide = banded(400, 200, 0, {0, 0, 0}, {30, 30, 220});
    const fs::path report = dir / "portraits";
    const struct {
        const char* file;
        const vlt::RgbImage& image;
        const char* framing;
    } photos[] = {
        {"bands.png", bands, ""},        {"centre.png", bands, "centre"},
        {"person.png", person, ""},      {"attention.png", person, "attention"},
        {"wide.png", wide, "attention"},
    };
    std::string captions;
    for (const auto& p : photos) {
        spit(report / "photos" / p.file, vlt::encodeRgbPng(p.image));
        captions += std::string(p.file) + " " + p.framing + " | Photo | \n";
    }
    spit(report / "captions.txt", captions);
    spit(report / "menu.txt", "Row | photos bands.png\n");
    const fs::path built = dir / "portraits.vlt";
    const Outcome o = vlt("build -q '" + report.string() + "' -o '" + built.string() + "'");
    ASSERT_EQ(o.status, 0) << o.err;
    const auto file = vlt::readPhotoFile(built);
    ASSERT_GE(file.records.size(), 5u);
    auto at = [&](int record, int x, int y) {
        const vlt::RgbImage shown = vlt::renderRecord(file.records[std::size_t(record)]);
        const std::uint8_t* p = &shown.rgb[(std::size_t(y) * 320 + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto red = [](std::array<int, 3> c) { return c[0] > 150 && c[2] < 100; };
    auto skin = [](std::array<int, 3> c) {
        return c[0] > 180 && c[1] > 130 && c[1] < 210 && c[2] > 100 && c[2] < 180 && c[0] > c[2];
    };
    // The default keeps the top third in the frame; "centre" cuts it away.
    EXPECT_TRUE(red(at(0, 160, 20)));
    EXPECT_FALSE(red(at(1, 160, 20)));
    EXPECT_FALSE(red(at(1, 160, 100)));
    // The face is 90 rows of the picture, 144 of the frame: the default
    // keeps its top only, attention all of it, neither foliage nor coat
    // luring it away.
    auto faceRows = [&](int record) {
        int rows = 0;
        for (int y = 0; y < 200; ++y)
            rows += skin(at(record, 160, y));
        return rows;
    };
    EXPECT_LT(faceRows(2), 100);
    EXPECT_GE(faceRows(3), 136);
    // A flat landscape photo, nothing in it: cut about its middle.
    EXPECT_EQ(at(4, 160, 100), at(4, 5, 100));
}

// vlt new --photos, then vlt build of what it made, untouched.
class PhotosFolder : public ReportFolder {
  protected:
    // Makes the report, builds it, and gives what vlt new said.
    std::string makeAndBuild(const fs::path& pictures, std::size_t photos) {
        const Outcome made =
            vlt("new '" + report.string() + "' --photos '" + pictures.string() + "'");
        EXPECT_EQ(made.status, 0) << made.err;
        const Outcome built =
            vlt("build -q '" + report.string() + "' -o '" + built_.string() + "'");
        EXPECT_EQ(built.status, 0) << built.err;
        EXPECT_TRUE(linesWith(built.err, (report / "photos").string()).empty()) << built.err;
        set = chunkOf(built_, photos);
        return made.err;
    }
    std::vector<std::string> rowsOf() const {
        std::vector<std::string> rows;
        for (int r = 0; r < 25; ++r) {
            std::string label(set.menuLabels.begin() + r * 41,
                              set.menuLabels.begin() + r * 41 + 41);
            rows.push_back(label.erase(label.find_last_not_of(' ') + 1));
        }
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        return rows;
    }
    std::string captionOf(int photo) const {
        std::string out;
        for (int k = 0; k < 2; ++k) {
            std::string line(set.captions.begin() + photo * 76 + k * 38,
                             set.captions.begin() + photo * 76 + k * 38 + 38);
            line.erase(0, line.find_first_not_of(' '));
            out += (k ? " / " : "") + line.erase(line.find_last_not_of(' ') + 1);
        }
        return out;
    }
    const fs::path report = dir / "report";
    const fs::path built_ = dir / "report.vlt";
    dataset::DataSet set;
};

TEST_F(PhotosFolder, ARowForEachSubfolderCaptionedByName) {
    const fs::path pictures = dir / "Summer 2026";
    writeJpeg(pictures / "arrival.jpg", {200, 40, 40});
    writeJpeg(pictures / "Beach" / "IMG 0002.jpg", {40, 200, 40});
    writeJpeg(pictures / "Beach" / "IMG_0001.jpg", {40, 40, 200});
    writeJpeg(pictures / "Caf\xC3\xA9s" / "evening" / "#1 la terrasse.jpg", {200, 200, 40});
    writeJpeg(pictures / ".thumbnails" / "t.jpg", {0, 0, 0});
    spit(pictures / "notes.txt", "not a photo");
    spit(pictures / "Beach" / "broken.jpg", "not a picture either");
    const std::string said = makeAndBuild(pictures, 4);
    EXPECT_NE(said.find("broken.jpg: not a picture vlt reads"), std::string::npos) << said;
    EXPECT_NE(said.find("4 photos in 3 rows, one a folder"), std::string::npos) << said;
    EXPECT_EQ(set.title, "Summer 2026");
    EXPECT_EQ(set.photoCount, 4);
    // The title two rows above the first row of photos, which the menu opens on.
    EXPECT_EQ(rowsOf(),
              (std::vector<std::string>{"", "", "", "", std::string(15, ' ') + "Summer 2026", "",
                                        "Pictures:    Summer 2026", "Pictures:    Beach",
                                        "Pictures:    Cafes"}));
    EXPECT_EQ(set.menuRows[6], (dataset::MenuRow{data::RowKind::SlideShow, 0}));
    EXPECT_EQ(set.photoLists, (std::vector<dataset::Bytes>{{1}, {2, 3}, {4}}));
    EXPECT_EQ(captionOf(0), "arrival / ");
    EXPECT_EQ(captionOf(1), "IMG 0002 / ");
    EXPECT_EQ(captionOf(3), "#1 la terrasse / ");
    // Names a caption line can hold.
    EXPECT_TRUE(fs::exists(report / "photos" / "IMG_0002.jpg"));
    EXPECT_TRUE(fs::exists(report / "photos" / "_1_la_terrasse.jpg"));
}

TEST_F(PhotosFolder, ARowForEachDayTheCameraSaysInTheOrderTaken) {
    const fs::path pictures = dir / "trip";
    writeJpeg(pictures / "a.jpg", {200, 40, 40}, "2026:07:14 15:42:10");
    writeJpeg(pictures / "b.jpg", {40, 200, 40}, "2026:07:14 09:05:00");
    writeJpeg(pictures / "c.jpg", {40, 40, 200}, "2026:07:15 08:00:00");
    writeJpeg(pictures / "d.jpg", {90, 90, 90}); // a scan, say: no date
    const std::string said = makeAndBuild(pictures, 4);
    EXPECT_NE(said.find("4 photos in 3 rows, one a day"), std::string::npos) << said;
    const std::vector<std::string> rows = rowsOf();
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 6, rows.end()),
              (std::vector<std::string>{"Pictures:    Tuesday 14 July 2026",
                                        "Pictures:    Wednesday 15 July 2026",
                                        "Pictures:    Other photos"}));
    EXPECT_EQ(set.photoLists, (std::vector<dataset::Bytes>{{1, 2}, {3}, {4}}));
    EXPECT_EQ(captionOf(0), "Tuesday 14 July 2026, 09:05 / b");
    EXPECT_EQ(captionOf(1), "Tuesday 14 July 2026, 15:42 / a");
    EXPECT_EQ(captionOf(3), "d / ");
}

TEST_F(PhotosFolder, MoreThanAReportHoldsAreSpreadOverTheRowsAndTheRestNamed) {
    const fs::path pictures = dir / "all";
    const struct {
        const char* folder;
        int photos;
    } folders[] = {{"one", 50}, {"two", 20}, {"three", 10}};
    for (const auto& f : folders)
        for (int n = 0; n < f.photos; ++n)
            writeJpeg(pictures / f.folder / ("p" + std::to_string(100 + n) + ".jpg"),
                      {std::uint8_t(n * 5), 100, 100});
    const std::string said = makeAndBuild(pictures, 73);
    EXPECT_NE(said.find("holds 80 photos, a report at most 73: left out 7"), std::string::npos)
        << said;
    EXPECT_EQ(set.photoCount, 73);
    // Each row as many as fit, the same for all where they have more: the
    // smaller folders whole, the largest from its first photo to its last.
    ASSERT_EQ(set.photoLists.size(), 3u);
    EXPECT_EQ(set.photoLists[0].size(), 43u);
    EXPECT_EQ(set.photoLists[1].size(), 10u);
    EXPECT_EQ(set.photoLists[2].size(), 20u);
    EXPECT_EQ(captionOf(0), "p100 / ");
    EXPECT_EQ(captionOf(42), "p149 / ");
    const std::vector<std::string> named =
        linesWith(test::readText(report / "captions.txt"), "#   one/p1");
    EXPECT_EQ(named.size(), 7u);
}

TEST_F(PhotosFolder, AFolderWithoutPhotosIsRefusedAndNothingMade) {
    spit(dir / "empty" / "notes.txt", "no photos here");
    const Outcome o =
        vlt("new '" + report.string() + "' --photos '" + (dir / "empty").string() + "'");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("holds no photos vlt reads"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(report));
}

} // namespace
