// The soak: the whole program under random keys in the headless host, run
// again and again on one machine in one process until the frames add up
// (a million by default), with a random photo file (sometimes a deliberately
// odd one) and the sample module playing and mixed in step. At every retrace
// the program's own variables must lie within their ranges, each run must
// start from the values the load gives, every run must end with exit status
// 0 (the program's) or 3 (the script used up), and the resident memory must
// stay flat once warmed up. bench/soak.sh runs it in a sanitizer build, where
// a leak or a fault ends it too.
//
//   bench_soak_driver --soak [--frames N] [--seed S] [--sample-dir DIR]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dataset/data.h"
#include "host/headless_host.h"
#include "host/options.h"
#include "photo/photo.h"
#include "platform/machine.h"
#include "shell/shell.h"
#include "support/photo_files.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

using test::Photos;
constexpr int16_t LongestListIndex = 7; // the classroom list of eight photos

[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("soak: FAIL: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::exit(1);
}

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// --- Input ------------------------------------------------------------------

// A photo file for run `run`: mostly 73 records of random bytes with palette
// values 0..63; now and then an odd one (palette bytes of any value in a few
// records, a record missing at the end, or a file cut inside a record).
std::string writePhotoFile(const fs::path& file, std::mt19937& random, int run) {
    using test::PhotoRecordBytes, test::PhotoPaletteOffset, test::PhotoPixelOffset;
    test::Bytes bytes = test::randomPhotoFile(random);
    std::string kind = "random";
    if (run % 4 == 3) {
        switch (random() % 3) {
        case 0:
            for (int k = 0; k < 5; ++k) {
                const size_t record = random() % Photos;
                for (size_t i = PhotoPaletteOffset; i < PhotoPixelOffset; ++i)
                    bytes[PhotoRecordBytes * record + i] |= static_cast<uint8_t>(random() & 0xC0);
            }
            kind = "palette values above 63 in five records";
            break;
        case 1:
            bytes.resize(PhotoRecordBytes * (Photos - 1));
            kind = "72 records";
            break;
        default: {
            const size_t records = 1 + random() % (Photos - 1);
            bytes.resize(PhotoRecordBytes * records + random() % PhotoRecordBytes);
            kind = "cut at byte " + std::to_string(bytes.size());
            break;
        }
        }
    }
    try {
        test::writeFile(file, bytes);
    } catch (const std::exception& e) {
        fail("%s", e.what());
    }
    return kind;
}

// A random key script: mostly moves, some Enters and photo keys, waits, a few
// keys typed at once whatever the program does, and Esc rarely.
std::string randomScript(std::mt19937& random, int tokens) {
    static const char* const Moves[] = {"Up", "Down"};
    static const char* const PhotoKeys[] = {"Minus", "Equals", "KpPlus", "KpMinus", "Shift+Equals"};
    std::string script = random() % 8 == 0 ? "1" : "2"; // the prompt: mostly music on at 220h
    for (int i = 0; i < tokens; ++i) {
        script += ' ';
        const unsigned pick = random() % 100;
        std::string key;
        if (pick < 30)
            key = Moves[random() % 2];
        else if (pick < 42)
            key = "Enter";
        else if (pick < 70)
            key = PhotoKeys[random() % 5];
        else if (pick < 74)
            key = std::to_string(random() % 10);
        else if (pick < 75)
            key = "Esc";
        else if (pick < 80)
            key = random() % 2 ? "Space" : "Kp5";
        else {
            script += "wait:" + std::to_string(1 + random() % 120);
            continue;
        }
        if (random() % 10 == 0) script += "now:";
        script += key;
    }
    return script;
}

// --- The host -----------------------------------------------------------------

// Stays with the machine across runs; each run gets a headless host of its
// own with that run's script. Checks the program's state at every retrace.
class SoakHost : public platform::Host {
  public:
    std::unique_ptr<host::HeadlessHost> run;
    uint64_t frames = 0;
    bool firstLook = true;
    uint64_t mosaicFrames = 0;
    uint64_t diagnostics = 0;
    std::string lastDiagnostic;

    void startRun(const host::Options& options) {
        run = std::make_unique<host::HeadlessHost>(options);
        firstLook = true;
        audioDone = 0;
    }

    void onRetrace(platform::Machine& machine, uint64_t frame) override {
        look();
        ++frames;
        checkRanges(frame);
        const uint64_t due = host::sampleFramesAt(machine.timePicoseconds());
        while (audioDone < due) {
            const size_t count =
                static_cast<size_t>(std::min<uint64_t>(due - audioDone, AudioChunk));
            machine.renderAudio(audio, count);
            audioDone += count;
        }
        run->onRetrace(machine, frame);
    }
    void onKeyWanted(platform::Machine& machine) override {
        look();
        run->onKeyWanted(machine);
    }
    void onConsoleOutput(const uint8_t*, size_t) override {}
    void onDiagnostic(const char* line) override {
        ++diagnostics;
        lastDiagnostic = line;
    }

  private:
    static constexpr size_t AudioChunk = 2048;
    int16_t audio[AudioChunk * 2];
    uint64_t audioDone = 0;

    // Loading the program gave every variable its initial value, whatever the
    // run before left in it.
    void look() {
        if (!firstLook) return;
        firstLook = false;
        if (menuSelection != data::MenuStartRow || currentList != nullptr || currentIndex != 0 ||
            lastIndex != 0 || blockSize != 0 || stepsLeft != 0 || fadeLevel != 0)
            fail("the load left state behind: menuSelection %u, currentIndex %d, lastIndex %d, "
                 "blockSize %d, stepsLeft %u, fadeLevel %u",
                 menuSelection, currentIndex, lastIndex, blockSize, stepsLeft, fadeLevel);
    }

    void checkRanges(uint64_t frame) {
        if (menuSelection >= data::MenuRows)
            fail("frame %llu: menuSelection %u", ull(frame), menuSelection);
        if (lastIndex < 0 || lastIndex > LongestListIndex)
            fail("frame %llu: lastIndex %d", ull(frame), lastIndex);
        if (currentIndex < 0 || currentIndex > lastIndex)
            fail("frame %llu: currentIndex %d outside 0..%d", ull(frame), currentIndex, lastIndex);
        if (fadeLevel > 16) fail("frame %llu: fadeLevel %u", ull(frame), fadeLevel);
        if (stepsLeft > 0) { // a mosaic frame was just rendered and is being presented
            ++mosaicFrames;
            if (blockSize < 1 || blockSize > 33)
                fail("frame %llu: a frame rendered with blockSize %d", ull(frame), blockSize);
        }
        if (currentList != nullptr && (currentList < data::PhotoLists ||
                                       currentList >= data::PhotoLists + sizeof data::PhotoLists))
            fail("frame %llu: currentList points outside the photo lists", ull(frame));
    }
    static unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }
};

int soak(uint64_t targetFrames, uint32_t seed, const fs::path& sampleDir) {
    const test::ScratchDirectory scratch;
    const fs::path& dir = scratch.path();
    std::error_code error;
    fs::copy_file(sampleDir / "amu-liz.mod", dir / "amu-liz.mod", error);
    if (error) fail("no sample module in %s: %s", sampleDir.c_str(), error.message().c_str());

    std::mt19937 random(seed);
    SoakHost host;
    platform::MachineConfig config;
    config.programBytes = programImageBytes;
    config.currentDirectory = dir.string();
    config.renderSound = true;
    platform::Machine machine(host, config);

    const auto started = std::chrono::steady_clock::now();
    std::vector<long> rss; // one sample every 20,000 frames
    uint64_t nextSample = 0;
    int runs = 0, exits = 0, scriptEnds = 0;
    std::string fileKind;
    while (host.frames < targetFrames) {
        if (runs % 8 == 0 || runs % 4 == 3)
            fileKind = writePhotoFile(dir / "report.vlt", random, runs);
        host::Options options;
        options.headless = true;
        options.directory = dir.string();
        options.maxFrames = 400'000; // a program that never looks for a key again
        std::string parseError;
        if (!host::parseKeyScript(randomScript(random, 300), options.script, parseError))
            fail("bad script: %s", parseError.c_str());
        host.startRun(options);
        const uint64_t before = host.frames;
        platform::ProgramFunctions program(loadProgram, programEntry);
        const int status = machine.run(program);
        ++runs;
        if (status == 0)
            ++exits;
        else if (status == host::ExitStopped &&
                 host.run->stopReason().find("script is used up") != std::string::npos)
            ++scriptEnds;
        else
            fail("run %d (photo file: %s) ended with status %d after %llu frames: %s", runs,
                 fileKind.c_str(), status, static_cast<unsigned long long>(host.frames - before),
                 host.run->stopReason().c_str());
        while (host.frames >= nextSample) {
            rss.push_back(residentKilobytes());
            nextSample += 20'000;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Memory: flat after the first fifth of the run.
    const size_t warm = rss.size() / 5;
    const auto [low, high] = std::minmax_element(rss.begin() + static_cast<long>(warm), rss.end());
    const long growth = rss.back() - rss[warm];
    std::printf(
        "soak: %llu frames in %d runs (%d ended by Esc or the photo file, %d by the script), "
        "%llu mosaic frames, %llu diagnostics, %.1f s, %.0f frames/s\n",
        static_cast<unsigned long long>(host.frames), runs, exits, scriptEnds,
        static_cast<unsigned long long>(host.mosaicFrames),
        static_cast<unsigned long long>(host.diagnostics), seconds,
        static_cast<double>(host.frames) / seconds);
    std::printf("soak: resident memory after warm-up %ld..%ld KB, %+ld KB from warm-up to the end "
                "(%zu samples)\n",
                *low, *high, growth, rss.size());
    if (host.mosaicFrames == 0) fail("no slide show was ever reached");
    if (*high - *low > 16 * 1024 || growth > 8 * 1024) fail("resident memory grows");
    std::printf("soak: passed\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    uint64_t frames = 1'000'000;
    uint32_t seed = 1995;
    fs::path sampleDir = VELLORUM_SAMPLE_DIR;
    bool soakWanted = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--soak")
            soakWanted = true;
        else if (a == "--frames" && i + 1 < argc)
            frames = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--seed" && i + 1 < argc)
            seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--sample-dir" && i + 1 < argc)
            sampleDir = argv[++i];
    }
    if (!soakWanted) {
        // bench/run.sh runs every bench_* executable; the soak itself wants
        // the sanitizer build that bench/soak.sh makes.
        std::printf("soak driver: the soak runs from bench/soak.sh (or pass --soak)\n");
        return 0;
    }
    return soak(frames, seed, sampleDir);
}
