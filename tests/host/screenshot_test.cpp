// Screenshots are new files or nothing: the next free number, never a file
// replaced, never a partial one left by a failed write.
#include "host/image_file.h"
#include "host/screenshot.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

#include "support/scratch_directory.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<platform::Picture> testPicture() {
    auto picture = std::make_unique<platform::Picture>();
    picture->width = 320;
    picture->height = 200;
    for (int i = 0; i < 320 * 200; ++i)
        picture->pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF; // incompressible
    return picture;
}

std::string shotName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "vellorum-%04d.png", n);
    return name;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename());
    return names;
}

TEST(Screenshot, TakesTheFirstFreeNumberAndNeverReplacesAFile) {
    struct Case {
        const char* name;
        std::vector<int> present;
        int expected; // 0: none saved
    };
    std::vector<int> all;
    for (int n = 1; n <= MaxScreenshotNumber; ++n)
        all.push_back(n);
    const Case cases[] = {
        {"empty folder", {}, 1},
        {"a gap", {1, 2, 4}, 3},
        {"every number taken", all, 0},
    };
    const auto picture = testPicture();
    for (const Case& c : cases) {
        test::ScratchDirectory scratch;
        for (int n : c.present)
            std::ofstream(scratch / shotName(n)) << "mine " << n;
        const ScreenshotResult shot = saveScreenshot(scratch.path().string(), *picture, 42);
        for (int n : c.present) {
            std::ifstream in(scratch / shotName(n));
            std::string text;
            std::getline(in, text);
            EXPECT_EQ(text, "mine " + std::to_string(n)) << c.name;
        }
        std::set<std::string> expectedNames;
        for (int n : c.present)
            expectedNames.insert(shotName(n));
        if (c.expected == 0) {
            EXPECT_FALSE(shot.saved) << c.name;
            EXPECT_EQ(shot.notice, "screenshot not saved: vellorum-0001.png to vellorum-9999.png "
                                   "all exist");
            EXPECT_NE(shot.message.find("frame 42 was not saved"), std::string::npos)
                << shot.message;
        } else {
            ASSERT_TRUE(shot.saved) << c.name << ": " << shot.message;
            EXPECT_EQ(shot.path, (scratch / shotName(c.expected)).string());
            EXPECT_EQ(shot.notice, "saved " + shotName(c.expected));
            EXPECT_EQ(shot.message, "saved the picture of frame 42 as " + shot.path);
            DecodedImage image;
            std::string error;
            ASSERT_TRUE(readPng(shot.path, image, error)) << error;
            EXPECT_EQ(image.width, 320);
            EXPECT_EQ(image.pixels[1234], picture->pixels[1234]);
            expectedNames.insert(shotName(c.expected));
        }
        EXPECT_EQ(namesIn(scratch.path()), expectedNames) << c.name;
    }
}

TEST(Screenshot, AFailedWriteLeavesNoFile) {
    // A file size limit makes writes fail as a full disk would; in a child,
    // so that the limit stays there.
    test::ScratchDirectory scratch;
    const auto picture = testPicture();
    const fs::path report = scratch / "report.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const fs::path shots = scratch / "shots";
        fs::create_directory(shots);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const ScreenshotResult shot = saveScreenshot(shots.string(), *picture, 7);
        std::ofstream(report) << shot.saved << "\n" << shot.notice << "\n" << shot.message << "\n";
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::ifstream in(report);
    std::string saved, notice, message;
    std::getline(in, saved);
    std::getline(in, notice);
    std::getline(in, message);
    EXPECT_EQ(saved, "0");
    EXPECT_EQ(notice, "screenshot not saved: File too large");
    EXPECT_NE(message.find("frame 7 was not saved: " + (scratch / "shots").string() +
                           "/vellorum-0001.png: File too large"),
              std::string::npos)
        << message;
    EXPECT_TRUE(namesIn(scratch / "shots").empty());
}

} // namespace
} // namespace host
