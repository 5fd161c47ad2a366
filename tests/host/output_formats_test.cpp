#include "host/console_text.h"
#include "host/host_common.h"
#include "host/image_file.h"
#include "host/scaler.h"
#include "host/wav_file.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/scratch_directory.h"

namespace host {
namespace {

std::string temporaryPath(const char* name) {
    static const test::ScratchDirectory scratch;
    return (scratch / name).string();
}

TEST(ConsoleText, BoxAndBlockCharactersBecomeUtf8) {
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {{'H', 'i', '!'}, "Hi!"},
        {{0xC9, 0xCD, 0xBB}, "\u2554\u2550\u2557"},
        {{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}, "\u250C\u2500\u2510\u2502\u2514\u2518"},
        {{0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2}, "\u2588\u2584\u2580\u2591\u2592\u2593"},
        {{0x81, 0xE1, 0xF8}, "\u00FC\u00DF\u00B0"},
        {{'a', '\r', '\n', 'b', '\r', '\n'}, "a\nb\n"},
        {{'a', '\r', 'b'}, "a\rb"},
        // Control bytes as the text screen shows them, never as codes.
        {{0x1B, '[', '2', 'J'}, "\u2190[2J"},
        {{0x1B, ']', '0', ';', 'x', 0x07}, "\u2190]0;x"},
        {{0x01, 0x7F, 0x08, 0x00}, "\u263A\u2302 "},
        {{'a', 'b', '\t', 'c', '\r', '\n', '\t', 'd'}, "ab      c\n        d"},
    };
    for (const auto& [bytes, utf8] : cases) {
        Cp437ToUtf8 converter;
        EXPECT_EQ(converter.convert(bytes.data(), bytes.size()) + converter.flush(), utf8);
    }
    // A line end split across two prints is still one line end.
    Cp437ToUtf8 converter;
    const uint8_t first[] = {'x', '\r'};
    const uint8_t second[] = {'\n', 'y'};
    EXPECT_EQ(converter.convert(first, 2) + converter.convert(second, 2), "x\ny");
}

// On a terminal nothing is cleared: what the program prints after a mode set
// starts a line of its own instead of standing behind the prompt, and the
// run leaves the terminal at the start of a line.
TEST(ConsoleTranscript, ClearedScreenAndTheEndStartFreshLines) {
    struct Transcript : ConsoleHost {
        void onRetrace(platform::Machine&, uint64_t) override {}
    } host;
    auto print = [&](const char* text) {
        host.onConsoleOutput(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    };
    testing::internal::CaptureStdout();
    print("[2x0h]:");
    host.onScreenCleared();
    print("credits\r\n");
    host.onScreenCleared(); // already at a line start: nothing added
    print("    File or path not found!");
    host.flushConsole();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[2x0h]:\ncredits\n    File or path not found!\n");
}

// A path or a token in a message may hold anything; the terminal is shown
// it as text.
TEST(HostMessages, ControlCodesInThemAreShownEscaped) {
    struct Transcript : ConsoleHost {
        void onRetrace(platform::Machine&, uint64_t) override {}
    } host;
    testing::internal::CaptureStderr();
    hostMessage("no report.vlt in %s", "/tmp/a\x1b]0;owned\x07\nb");
    host.onDiagnostic("cannot open \"\xc2\x9b"
                      "31m\"");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vellorum: no report.vlt in /tmp/a\\x1B]0;owned\\x07\\nb\n"
              "vellorum: cannot open \"\\u009B31m\"\n");
}

TEST(WavFile, HeaderDescribesWhatWasWritten) {
    std::string path = temporaryPath("vellorum_test.wav");
    WavWriter wav;
    std::string error;
    ASSERT_TRUE(wav.open(path, error)) << error;
    const int16_t samples[] = {1, -1, 0x1234, -0x1234, 32767, -32768};
    ASSERT_TRUE(wav.write(samples, 3));
    ASSERT_TRUE(wav.finish(error)) << error;

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + 12u);
    auto u32 = [&](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
    };
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 36u + 12u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1); // PCM
    EXPECT_EQ(u16(22), 2); // stereo
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u32(28), 44100u * 4);
    EXPECT_EQ(u16(32), 4);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(u32(40), 12u);
    EXPECT_EQ(u16(44 + 4), 0x1234); // little endian whatever the machine
    EXPECT_EQ(u16(44 + 10), 0x8000);
    std::filesystem::remove(path);
}

TEST(WavFile, IntoAPipeTheHeaderSaysAsLongAsTheStream) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    WavWriter wav;
    std::string error;
    ASSERT_TRUE(wav.open("/dev/fd/" + std::to_string(ends[1]), error)) << error;
    ::close(ends[1]);
    const int16_t samples[] = {1, -1, 2, -2, 3, -3};
    ASSERT_TRUE(wav.write(samples, 3));
    EXPECT_TRUE(wav.finish(error)) << error; // no going back to the header: no failure
    std::vector<uint8_t> bytes(100);
    size_t got = 0;
    for (ssize_t n; (n = ::read(ends[0], bytes.data() + got, bytes.size() - got)) > 0;)
        got += size_t(n);
    ::close(ends[0]);
    ASSERT_EQ(got, 44u + 12u);
    auto u32 = [&](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
    };
    EXPECT_EQ(u32(40), 0xFFFFFFFFu - 44);
    EXPECT_EQ(u32(4), 0xFFFFFFFFu - 8);
    EXPECT_EQ(bytes[44], 1);
}

TEST(HostOutputs, AFullDiskLeavesAValidWavAndNoPartialPicture) {
    // A limit on the file size stands for a full disk: writes past it fail.
    const std::string wavPath = temporaryPath("full.wav");
    const std::string pngPath = temporaryPath("full.png");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10'000, 10'000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        WavWriter wav;
        std::string error;
        if (!wav.open(wavPath, error)) ::_exit(10);
        std::vector<int16_t> sound(2 * 4096, 7);
        for (int i = 0; i < 4; ++i)
            wav.write(sound.data(), 4096);
        if (wav.finish(error)) ::_exit(11); // the failure is said
        auto picture = std::make_unique<platform::Picture>();
        picture->width = 640;
        picture->height = 480;
        for (size_t i = 0; i < 640 * 480; ++i)
            picture->pixels[i] = uint32_t(i * 2654435761u); // noise: no small PNG
        if (writePng(pngPath, *picture, error)) ::_exit(12);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    std::ifstream in(wavPath, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    ASSERT_LE(bytes.size(), 10'000u);
    auto u32 = [&](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
    };
    const uint32_t data = u32(40);
    EXPECT_EQ(data % 4, 0u);
    EXPECT_LE(44 + data, bytes.size()) << "the header claims sound the file does not hold";
    EXPECT_GE(44 + data + 4, bytes.size());
    EXPECT_EQ(u32(4), 36 + data);
    EXPECT_FALSE(std::filesystem::exists(pngPath)) << "a partial picture was left";
}

TEST(WavFile, SampleCountFollowsVirtualTime) {
    EXPECT_EQ(sampleFramesAt(0), 0u);
    EXPECT_EQ(sampleFramesAt(1'000'000'000'000), 44100u);
    EXPECT_EQ(sampleFramesAt(22'675'736), 0u);                        // just under one sample
    EXPECT_EQ(sampleFramesAt(22'675'737), 1u);                        // 1/44100 s, rounded up
    EXPECT_EQ(sampleFramesAt(3'600'000'000'000'000), 3600u * 44100u); // an hour does not overflow
}

TEST(PngFile, RoundTripKeepsEveryPixelAndTheSize) {
    auto picture = std::make_unique<platform::Picture>();
    picture->width = 320;
    picture->height = 200;
    for (int i = 0; i < 320 * 200; ++i)
        picture->pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    std::string path = temporaryPath("vellorum_test.png");
    std::string error;
    ASSERT_TRUE(writePng(path, *picture, error)) << error;
    DecodedImage image;
    ASSERT_TRUE(readPng(path, image, error)) << error;
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
    ASSERT_EQ(image.pixels.size(), 320u * 200u);
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), picture->pixels));
    std::filesystem::remove(path);

    EXPECT_FALSE(writePng("/no/such/folder/x.png", *picture, error));
    EXPECT_NE(error.find("/no/such/folder/x.png"), std::string::npos);
    EXPECT_FALSE(readPng("/no/such/folder/x.png", image, error));
}

TEST(Scaler, FitsFourByThreeCentred) {
    const std::pair<std::pair<int, int>, Rect> cases[] = {
        {{640, 480}, {0, 0, 640, 480}},       {{1280, 1024}, {0, 32, 1280, 960}},
        {{1920, 1080}, {240, 0, 1440, 1080}}, {{641, 480}, {0, 0, 640, 480}},
        {{100, 1000}, {0, 462, 100, 75}},     {{0, 480}, {0, 0, 0, 0}},
    };
    for (const auto& [size, rect] : cases) {
        Rect fit = fitFourByThree(size.first, size.second);
        EXPECT_EQ(fit, rect) << size.first << "x" << size.second << " gave " << fit.x << ","
                             << fit.y << " " << fit.width << "x" << fit.height;
    }
}

// Whole multiples of 640x480 with borders, the smooth fit below 640x480;
// the starting scale clamped to what the desktop holds (a title bar's room).
TEST(Scaler, WholeMultiplesAndTheStartingScale) {
    const std::pair<std::pair<int, int>, Rect> fits[] = {
        {{640, 480}, {0, 0, 640, 480}},       {{1000, 800}, {180, 160, 640, 480}},
        {{1920, 1080}, {320, 60, 1280, 960}}, {{2560, 1440}, {320, 0, 1920, 1440}},
        {{400, 300}, {0, 0, 400, 300}},
    };
    for (const auto& [size, rect] : fits)
        EXPECT_EQ(fitWholeMultiple(size.first, size.second), rect)
            << size.first << "x" << size.second;

    struct Case {
        int requested, width, height, scale;
    };
    for (const Case c : {Case{0, 1600, 1200, 2}, Case{5, 1600, 1200, 2}, Case{2, 1600, 1200, 2},
                         Case{1, 1600, 1200, 1}, Case{0, 3840, 2160, 4}, Case{8, 3840, 2160, 4},
                         Case{0, 800, 600, 1}, Case{3, 600, 400, 1}, Case{0, 7680, 4320, 4}})
        EXPECT_EQ(fittingScale(c.requested, c.width, c.height), c.scale)
            << c.requested << " on " << c.width << "x" << c.height;
}

// Sharp-bilinear at a scale between whole numbers: every source pixel keeps a
// run of its own colour, the runs differ in length by one at most (no pixel
// drawn markedly narrower than its neighbours, as nearest-neighbour does),
// and the blend between two runs is no wider than what is left over after
// the whole factor.
TEST(Scaler, BetweenWholeScalesEveryPixelKeepsItsWidth) {
    const int w = 40;
    std::vector<uint32_t> source(w);
    for (int x = 0; x < w; ++x)
        source[x] = x % 2 == 0 ? 0x000000u : 0xFFFFFFu;
    for (int outW : {100, 125, 130, 150}) {
        SCOPED_TRACE(::testing::Message() << w << " to " << outW);
        std::vector<uint32_t> target(outW);
        Scaler scaler;
        scaler.scale(source.data(), w, 1, target.data(), outW, outW, 1);
        std::vector<int> runs;
        int run = 0, blended = 0;
        for (int x = 0; x < outW; ++x) {
            const bool pure = target[x] == 0 || target[x] == 0xFFFFFF;
            if (pure && x > 0 && target[x] == target[x - 1]) {
                ++run;
                continue;
            }
            if (run > 0) runs.push_back(run);
            run = pure ? 1 : 0;
            blended = pure ? 0 : blended + 1;
            EXPECT_LE(blended, 2) << "at " << x;
        }
        runs.push_back(run);
        ASSERT_EQ(runs.size(), static_cast<size_t>(w));
        // The first and last pixels also take the picture's edges.
        const auto [shortest, longest] = std::minmax_element(runs.begin() + 1, runs.end() - 1);
        EXPECT_GE(*shortest, 1);
        EXPECT_LE(*longest - *shortest, 1);
    }
}

// Both ways of storing the rows: past the cache (the window surface) and
// through it, each row made in place (the X server's shared memory).
constexpr Scaler::Stores BothStores[] = {Scaler::Stores::Streamed, Scaler::Stores::Cached};

TEST(Scaler, WholeScalesRepeatPixelsExactly) {
    const int w = 5, h = 3;
    std::vector<uint32_t> source(w * h);
    for (int i = 0; i < w * h; ++i)
        source[i] = 0x010203u * (i + 1);
    for (Scaler::Stores stores : BothStores) {
        for (int factor : {1, 2, 3, 4}) {
            const int pitch = w * factor + 7; // rows of the target are wider than the picture
            std::vector<uint32_t> target(static_cast<size_t>(pitch) * h * factor, 0xDEADBEEF);
            Scaler scaler(stores);
            scaler.scale(source.data(), w, h, target.data(), pitch, w * factor, h * factor);
            for (int y = 0; y < h * factor; ++y) {
                for (int x = 0; x < w * factor; ++x)
                    ASSERT_EQ(target[y * pitch + x], source[(y / factor) * w + x / factor])
                        << factor << " " << x << "," << y;
                EXPECT_EQ(target[y * pitch + w * factor], 0xDEADBEEF); // nothing past the row
            }
        }
    }
}

TEST(Scaler, OtherScalesBlendOnlyAtTheSeams) {
    // 720x400 text at 4:3 in a 1280x960 window: 2.4 times in height. Inside a
    // run of equal pixels nothing is blended; at a seam colours mix in between.
    const int w = 4, h = 2;
    std::vector<uint32_t> source = {0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF,
                                    0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF};
    const int outW = 10, outH = 5;
    std::vector<uint32_t> target(outW * outH);
    Scaler scaler;
    scaler.scale(source.data(), w, h, target.data(), outW, outW, outH);
    for (int y = 0; y < outH; ++y) {
        EXPECT_EQ(target[y * outW + 0], 0x000000u);
        EXPECT_EQ(target[y * outW + outW - 1], 0xFFFFFFu);
        int mixed = 0;
        for (int x = 0; x < outW; ++x) {
            uint32_t p = target[y * outW + x];
            EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF); // grey stays grey
            if (p != 0 && p != 0xFFFFFF) ++mixed;
        }
        EXPECT_LE(mixed, 2) << "row " << y; // a seam may straddle two target pixels
    }
}

// The window sends only the rows a new picture changed: a scale limited to
// some source rows writes exactly the target rows made from them, the same
// as a full scale does, and leaves every other row alone.
TEST(Scaler, ARangeOfRowsWritesOnlyTheRowsMadeFromThem) {
    struct Case {
        int outW, outH; // whole factor 4 (photo screen at 2x) and a blending 2.5
        int first, last;
    };
    const int w = 4, h = 6;
    std::vector<uint32_t> source(w * h);
    for (int i = 0; i < w * h; ++i)
        source[i] = static_cast<uint32_t>(0x010203 * (i + 1));
    for (const auto& [c, stores] : {std::pair{Case{16, 24, 2, 3}, Scaler::Stores::Streamed},
                                    std::pair{Case{10, 15, 1, 4}, Scaler::Stores::Streamed},
                                    std::pair{Case{16, 24, 5, 5}, Scaler::Stores::Streamed},
                                    std::pair{Case{16, 24, 2, 3}, Scaler::Stores::Cached},
                                    std::pair{Case{10, 15, 1, 4}, Scaler::Stores::Cached},
                                    std::pair{Case{16, 24, 0, 0}, Scaler::Stores::Cached}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.outW << "x" << c.outH << " rows " << c.first << ".." << c.last
                     << (stores == Scaler::Stores::Cached ? " cached" : ""));
        std::vector<uint32_t> full(c.outW * c.outH), part(c.outW * c.outH, 0xABCDEF);
        Scaler scaler(stores);
        scaler.scale(source.data(), w, h, full.data(), c.outW, c.outW, c.outH);
        const Scaler::Rows rows =
            scaler.scale(source.data(), w, h, part.data(), c.outW, c.outW, c.outH, c.first, c.last);
        ASSERT_LT(rows.first, rows.end);
        for (int y = 0; y < c.outH; ++y) {
            const bool inside = y >= rows.first && y < rows.end;
            for (int x = 0; x < c.outW; ++x)
                EXPECT_EQ(part[y * c.outW + x], inside ? full[y * c.outW + x] : 0xABCDEFu)
                    << "row " << y;
        }
        // The rows written are all that the range feeds, no more.
        const int perRow = c.outH / h;
        if (c.outH % h == 0) {
            EXPECT_EQ(rows.first, c.first * perRow);
            EXPECT_EQ(rows.end, (c.last + 1) * perRow);
        }
    }
}

} // namespace
} // namespace host
