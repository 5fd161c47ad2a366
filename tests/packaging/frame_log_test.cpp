// What the recorder takes from the headless host: the frame-time log of a run
// of the real program (every frame, in order, each lasting as long as its
// screen mode's refresh says) and the picture it leaves on the screen at the
// end (the exit screen in text mode).
#include "host/image_file.h"
#include "host/vellorum.h"
#include "shell/shell.h"

#include <gtest/gtest.h>

#include "support/scratch_directory.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct FrameLog {
    std::vector<std::pair<uint64_t, int64_t>> frames; // frame number, start in picoseconds
    int64_t end = -1;
};

FrameLog readFrameLog(const fs::path& path) {
    FrameLog log;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string first;
        int64_t time = 0;
        fields >> first >> time;
        if (first == "end")
            log.end = time;
        else
            log.frames.emplace_back(std::stoull(first), time);
    }
    return log;
}

class FrameLogRun : public testing::Test {
  protected:
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), {"vellorum", "--headless", "-C", VELLORUM_SAMPLE_DIR});
        host::ProgramEntryPoints program{loadProgram, programEntry, programPhotoFile,
                                         programImageBytes};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = host::runVellorum(args, program);
        stderrText = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        return status;
    }

    test::ScratchDirectory scratch; // one per test: ctest runs the tests side by side
    const fs::path& folder = scratch.path();
    std::string stderrText;
};

TEST_F(FrameLogRun, LogsEveryFrameAtItsModesRateAndTheExitScreen) {
    const fs::path log = folder / "times.txt", end = folder / "end.png", frames = folder / "frames";
    // The prompt in text mode, the menu in mode 12h, a slide show, and out.
    ASSERT_EQ(
        run({"--keys", "wait:20 Enter wait:40 Up Up Up Up Up Up Enter wait:100 Esc wait:40 Esc",
             "--frame-times", log.string(), "--end-shot", end.string(), "--frames",
             frames.string()}),
        0)
        << stderrText;

    const FrameLog times = readFrameLog(log);
    ASSERT_GT(times.frames.size(), 200u);
    // One line per written frame, numbered from 0 without a gap.
    size_t written = 0;
    for (const auto& entry : fs::directory_iterator(frames))
        written += entry.path().extension() == ".png";
    EXPECT_EQ(times.frames.size(), written);
    int text = 0, menu = 0, photo = 0;
    for (size_t k = 0; k < times.frames.size(); ++k) {
        ASSERT_EQ(times.frames[k].first, k);
        if (k == 0) continue;
        const int64_t length = times.frames[k].second - times.frames[k - 1].second;
        ASSERT_GT(length, 0) << "frame " << k;
        const double hz = 1e12 / static_cast<double>(length);
        text += std::abs(hz - 70.086) < 0.05;
        menu += std::abs(hz - 59.940) < 0.05;
        photo += std::abs(hz - 59.713) < 0.05;
    }
    EXPECT_GE(text, 15);
    EXPECT_GE(menu, 40);
    EXPECT_GE(photo, 40);
    EXPECT_GE(times.end, times.frames.back().second);

    host::DecodedImage picture;
    std::string error;
    ASSERT_TRUE(host::readPng(end.string(), picture, error)) << error;
    EXPECT_EQ(picture.width, 720); // the exit screen, in text mode
    EXPECT_EQ(picture.height, 400);
}

TEST(FrameLogOptions, AreHeadlessOnlyAndNeedAFile) {
    struct Case {
        std::vector<std::string> args;
        const char* named;
    };
    const Case cases[] = {
        {{"vellorum", "--frame-times", "t.txt"}, "--headless"},
        {{"vellorum", "--end-shot", "e.png"}, "--headless"},
        {{"vellorum", "--headless", "--frame-times"}, "--frame-times"},
        {{"vellorum", "--headless", "--end-shot="}, "--end-shot"},
    };
    for (const Case& c : cases) {
        host::ProgramEntryPoints program{loadProgram, programEntry, nullptr, programImageBytes};
        testing::internal::CaptureStderr();
        EXPECT_EQ(host::runVellorum(c.args, program), 2) << c.args.back();
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.named), std::string::npos)
            << c.args.back();
    }
}

TEST_F(FrameLogRun, AnUnwritableLogFailsTheHost) {
    EXPECT_EQ(
        run({"--keys", "Enter Esc", "--frame-times", (folder / "no" / "such" / "t.txt").string()}),
        1);
    EXPECT_NE(stderrText.find("t.txt"), std::string::npos) << stderrText;
}

} // namespace
