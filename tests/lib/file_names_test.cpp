// File names found without regard to case, as the stand-in DOS, the hosts'
// hints and the report-folder tools all find them.
#include "lib/file_names.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

TEST(FileNames, FindTakesTheExactNameFirstThenAnyCase) {
    test::ScratchDirectory dir;
    for (const char* name : {"report.vlt", "REPORT.VLT", "Amu-Liz.MOD", "amu-LIZ.mod", "README"})
        std::ofstream(dir / name) << name;
    const struct {
        const char* asked;
        const char* found; // nullptr: no match
    } cases[] = {
        {"report.vlt", "report.vlt"}, // both spellings there: the exact one
        {"REPORT.VLT", "REPORT.VLT"},
        {"Report.Vlt", "REPORT.VLT"}, // neither exact: the first in
                                      // byte order
        {"amu-liz.mod", "Amu-Liz.MOD"},
        {"readme", "README"},
        {"readme.txt", nullptr},
        {"report.vl", nullptr}, // a prefix is not the name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        char path[PATH_MAX];
        const bool found = filenames::find(dir.path().c_str(), c.asked, path);
        ASSERT_EQ(found, c.found != nullptr);
        if (found) {
            EXPECT_EQ(fs::path(path), dir / c.found);
        }
        EXPECT_EQ(filenames::exists(dir.path(), c.asked), found);
    }
    char path[PATH_MAX];
    EXPECT_FALSE(filenames::find((dir / "no-such-folder").c_str(), "report.vlt", path));
}

TEST(FileNames, ResolveMatchesEveryPartAndKeepsWhatMatchesNothing) {
    test::ScratchDirectory dir;
    fs::create_directories(dir / "Texts");
    std::ofstream(dir / "Texts" / "ABOUT.TXT") << "about";
    EXPECT_EQ(filenames::resolve(dir.path(), "texts/about.txt"), dir / "Texts" / "ABOUT.TXT");
    EXPECT_EQ(filenames::resolve(dir.path(), "TEXTS/missing.txt"), dir / "Texts" / "missing.txt");
    EXPECT_EQ(filenames::resolve(dir.path(), "photos/hall.png"), dir / "photos" / "hall.png");
}

TEST(FileNames, SameIgnoresCaseOnly) {
    EXPECT_TRUE(filenames::same("hall.JPG", "HALL.jpg"));
    EXPECT_FALSE(filenames::same("hall.jpg", "hall.jpeg"));
    EXPECT_FALSE(filenames::same("hall.jpg", "hall_jpg"));
}

} // namespace
