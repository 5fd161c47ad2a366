// The headless host driving a small program of our own: what the key script
// types and when, the frames and shots it writes, the sound file, and the
// exit statuses.
#include "host/image_file.h"
#include "host/vellorum.h"
#include "programs/pattern_program.h"

#include <gtest/gtest.h>

#include "support/scratch_directory.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

RunResult runPattern(void (*entry)(), std::vector<std::string> options,
                     const char* photoFile = nullptr) {
    options.insert(options.begin(), {"vellorum", "--headless"});
    ProgramEntryPoints program{pattern::load, entry, photoFile};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunResult result;
    result.status = runVellorum(options, program);
    result.err = testing::internal::GetCapturedStderr();
    result.out = testing::internal::GetCapturedStdout();
    return result;
}

class HeadlessRun : public testing::Test {
  protected:
    std::string path(const std::string& name) const { return (folder / name).string(); }

    static void expectPicture(const std::string& file, const std::vector<uint16_t>& keys) {
        DecodedImage image;
        std::string error;
        ASSERT_TRUE(readPng(file, image, error)) << error;
        ASSERT_EQ(image.width, pattern::Width);
        ASSERT_EQ(image.height, pattern::Height);
        std::vector<uint32_t> expected = pattern::expectedPicture(keys);
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(image.pixels[i], expected[i])
                << file << ": first difference at x " << i % pattern::Width << ", y "
                << i / pattern::Width;
        }
    }

    std::vector<std::string> framesWritten() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder / "frames"))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::ScratchDirectory scratch; // one per test: ctest runs the tests side by side
    const fs::path& folder = scratch.path();
};

TEST_F(HeadlessRun, ScriptedKeysReachTheProgramAndFramesShowThem) {
    RunResult run =
        runPattern(pattern::waitingEntry, {"--keys", "Down Shift+2 shot:two Esc", "--frames",
                                           path("frames"), "--shots", path("shots")});
    EXPECT_EQ(run.status, pattern::ExitCode) << run.err;
    EXPECT_EQ(run.out, pattern::GoodbyeUtf8);
    ASSERT_EQ(pattern::keyLog.count, 3);
    EXPECT_EQ(pattern::keyLog.keys[0], 0x5000);
    EXPECT_EQ(pattern::keyLog.keys[1], 0x0340);
    EXPECT_EQ(pattern::keyLog.keys[2], 0x011B);

    expectPicture(path("shots/two.png"), {0x5000, 0x0340});
    // Frames are numbered from 000000 without gaps; the first shows the
    // pattern before any key, the last the one before Esc was read.
    std::vector<std::string> frames = framesWritten();
    ASSERT_FALSE(frames.empty());
    for (size_t i = 0; i < frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%06zu.png", i);
        EXPECT_EQ(frames[i], name);
    }
    expectPicture(path("frames/000000.png"), {});
    expectPicture(path("frames/" + frames.back()), {0x5000, 0x0340});
}

TEST_F(HeadlessRun, ShotsGoToTheFramesFolderByDefault) {
    RunResult run =
        runPattern(pattern::waitingEntry, {"--keys", "shot:first Esc", "--frames", path("frames")});
    EXPECT_EQ(run.status, pattern::ExitCode) << run.err;
    expectPicture(path("frames/first.png"), {});
}

TEST_F(HeadlessRun, UsedUpScriptStopsWithStatusThree) {
    RunResult run = runPattern(pattern::waitingEntry, {"--keys", "Down"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(pattern::keyLog.count, 1);
    EXPECT_NE(run.err.find("key script is used up"), std::string::npos) << run.err;

    // No script at all: the first look for a key ends it.
    run = runPattern(pattern::waitingEntry, {});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(pattern::keyLog.count, 0);
}

TEST_F(HeadlessRun, MaxFramesStopsWithStatusThreeAfterExactlyThatMany) {
    RunResult run = runPattern(pattern::pollingEntry, {"--keys", "wait:1000", "--max-frames", "5",
                                                       "--frames", path("frames"), "--stats"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("--max-frames 5"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("frames emulated 5\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("frames presented 5\n"), std::string::npos) << run.err;
    EXPECT_EQ(framesWritten(), (std::vector<std::string>{"000000.png", "000001.png", "000002.png",
                                                         "000003.png", "000004.png"}));
}

TEST_F(HeadlessRun, NowAndWaitTypeKeysAtTheirFrames) {
    // wait:10 counts from the start; now:A types at that frame whether or not
    // the program looks; wait:5 counts from the use of now:A; Esc waits until
    // the program looks for a key and none is there.
    RunResult run = runPattern(pattern::pollingEntry, {"--keys", "wait:10 now:A wait:5 now:B Esc"});
    EXPECT_EQ(run.status, pattern::ExitCode) << run.err;
    ASSERT_EQ(pattern::keyLog.count, 3);
    EXPECT_EQ(pattern::keyLog.keys[0], 0x1E61);
    EXPECT_EQ(pattern::keyLog.keys[1], 0x3062);
    EXPECT_EQ(pattern::keyLog.keys[2], 0x011B);
    EXPECT_EQ(pattern::keyLog.frames[0], 10u);
    EXPECT_EQ(pattern::keyLog.frames[1], 15u);
    EXPECT_EQ(pattern::keyLog.frames[2], 16u);
}

TEST_F(HeadlessRun, KeyScriptFileAndBadTokenInIt) {
    std::ofstream(path("good.keys")) << "# the pattern, then out\nDown\nEsc\n";
    RunResult run = runPattern(pattern::waitingEntry, {"--keys-file", path("good.keys")});
    EXPECT_EQ(run.status, pattern::ExitCode) << run.err;

    std::ofstream(path("bad.keys")) << "Down\nEscape\n";
    run = runPattern(pattern::waitingEntry, {"--keys", "@" + path("bad.keys")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("'Escape'"), std::string::npos) << run.err;
}

TEST_F(HeadlessRun, SoundFileFollowsVirtualTime) {
    RunResult run = runPattern(pattern::pollingEntry, {"--keys", "wait:1000", "--max-frames", "60",
                                                       "--wav", path("sound.wav")});
    EXPECT_EQ(run.status, 3) << run.err;
    std::ifstream in(path("sound.wav"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u);
    uint32_t dataBytes = bytes[40] | bytes[41] << 8 | bytes[42] << 16 | uint32_t{bytes[43]} << 24;
    EXPECT_EQ(dataBytes, bytes.size() - 44);
    // 60 retraces of mode 12h (59.94 Hz), give or take the first frame's start.
    double seconds = dataBytes / 4 / 44100.0;
    EXPECT_NEAR(seconds, 60 / 59.94, 1 / 59.0) << dataBytes;
}

TEST_F(HeadlessRun, MissingPhotoFileGetsAHint) {
    RunResult run =
        runPattern(pattern::waitingEntry, {"-C", folder.string(), "--keys", "Esc"}, "report.vlt");
    EXPECT_EQ(run.status, pattern::ExitCode);
    EXPECT_NE(run.err.find("no report.vlt in " + folder.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("make run"), std::string::npos) << run.err;
}

// The program finds a photo file spelt in capitals, so the hint must too.
TEST_F(HeadlessRun, PhotoFileInCapitalsGetsNoHint) {
    std::ofstream(folder / "REPORT.VLT") << "photos";
    RunResult run =
        runPattern(pattern::waitingEntry, {"-C", folder.string(), "--keys", "Esc"}, "report.vlt");
    EXPECT_EQ(run.status, pattern::ExitCode);
    EXPECT_EQ(run.err.find("no report.vlt"), std::string::npos) << run.err;
}

TEST_F(HeadlessRun, AStopSignalLeavesEveryOutputFinished) {
    // A run that would go on for ever, stopped by a signal partway: the
    // exit status says which, and every file it wrote is whole.
    for (const auto& [signal, expected] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        fs::remove_all(folder / "frames");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A test run in the background starts with SIGINT ignored.
            std::signal(SIGINT, SIG_DFL);
            std::freopen(path("stderr.txt").c_str(), "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            ProgramEntryPoints program{pattern::load, pattern::pollingEntry, nullptr};
            ::_exit(runVellorum({"vellorum", "--headless", "--keys", "wait:100000000", "--frames",
                                 path("frames"), "--wav", path("sound.wav"), "--frame-times",
                                 path("times.txt")},
                                program));
        }
        // Some frames first, so that the signal lands in the middle of the run.
        for (int tries = 0; tries < 2000; ++tries) {
            std::error_code ec;
            if (fs::exists(folder / "frames" / "000030.png", ec)) break;
            ::usleep(10000);
        }
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal << " killed it";
        EXPECT_EQ(WEXITSTATUS(status), expected);

        const std::vector<std::string> frames = framesWritten();
        ASSERT_GT(frames.size(), 30u);
        for (const std::string& frame :
             {frames.front(), frames[frames.size() / 2], frames.back()}) {
            DecodedImage image;
            std::string error;
            EXPECT_TRUE(readPng((folder / "frames" / frame).string(), image, error)) << error;
        }
        std::ifstream sound(path("sound.wav"), std::ios::binary);
        std::vector<uint8_t> wav((std::istreambuf_iterator<char>(sound)),
                                 std::istreambuf_iterator<char>());
        ASSERT_GE(wav.size(), 44u);
        auto le32 = [&](size_t at) {
            return wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | uint32_t{wav[at + 3]} << 24;
        };
        EXPECT_EQ(le32(4), wav.size() - 8);
        EXPECT_EQ(le32(40), wav.size() - 44);
        EXPECT_GT(le32(40), 0u);
        // A line for each frame written, then the end.
        std::ifstream times(path("times.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(times, line);)
            lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("end ", 0), 0u) << lines.back();
        EXPECT_EQ(lines.size(), frames.size() + 2); // the heading, the frames, the end
    }
}

} // namespace
} // namespace host
