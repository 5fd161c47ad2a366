// What the system tests share: modules written to order (good, odd and
// broken), and the vellorum executable run headless on a scratch folder as a
// user would run it, with its exit status, standard output and standard
// error kept.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/photo_files.h"
#include "support/scratch_directory.h"

namespace sys {

namespace fs = std::filesystem;

using test::Bytes;
using test::photoFile;
using test::Photos;
using test::readText;
using test::ScratchDirectory;
using test::writeFile;
inline constexpr size_t RecordBytes = test::PhotoRecordBytes;

// --- Modules ------------------------------------------------------------------

// A small module of our own that plays at once: one looping square-wave
// sample, notes on every channel. `tag` nullptr: the untagged 15-sample
// layout. `patterns` beyond the first repeat it.
inline Bytes module(const char* tag, int channels, int patterns = 1, uint16_t sampleWords = 128) {
    const int samples = tag ? 31 : 15;
    const size_t song = 20 + 30 * static_cast<size_t>(samples);
    const size_t head = song + 2 + 128 + (tag ? 4 : 0);
    const size_t patternBytes = 64 * static_cast<size_t>(channels) * 4;
    Bytes mod(head + patternBytes * static_cast<size_t>(patterns) + 2u * sampleWords, 0);
    const std::string title = "system test tune", name = "square";
    std::copy(title.begin(), title.end(), mod.begin());
    uint8_t* sample = &mod[20];
    std::copy(name.begin(), name.end(), sample);
    sample[22] = static_cast<uint8_t>(sampleWords >> 8);
    sample[23] = static_cast<uint8_t>(sampleWords);
    sample[25] = 64;                                     // volume
    sample[28] = static_cast<uint8_t>(sampleWords >> 8); // loop: the whole sample
    sample[29] = static_cast<uint8_t>(sampleWords);
    for (int s = 1; s < samples; ++s)
        mod[20 + 30 * static_cast<size_t>(s) + 29] = 1; // empty, repeat length 1
    mod[song] = static_cast<uint8_t>(patterns);
    mod[song + 1] = tag ? 127 : 0;
    for (int p = 0; p < patterns; ++p)
        mod[song + 2 + static_cast<size_t>(p)] = static_cast<uint8_t>(p);
    if (tag) std::memcpy(&mod[head - 4], tag, 4);
    // C, E, G and the C above, from the standard period table (the untagged
    // layout is taken only with periods from it).
    static constexpr uint16_t Periods[4] = {428, 339, 285, 214};
    for (int p = 0; p < patterns; ++p)
        for (int row = 0; row < 64; row += 8)
            for (int ch = 0; ch < channels; ++ch) {
                uint8_t* cell = &mod[head + patternBytes * static_cast<size_t>(p) +
                                     (static_cast<size_t>(row) * static_cast<size_t>(channels) +
                                      static_cast<size_t>(ch)) *
                                         4];
                const uint16_t period = Periods[(row / 8 + ch) % 4];
                cell[0] = static_cast<uint8_t>(period >> 8);
                cell[1] = static_cast<uint8_t>(period);
                cell[2] = 0x10; // sample 1, no effect
            }
    uint8_t* data = &mod[head + patternBytes * static_cast<size_t>(patterns)];
    for (size_t i = 0; i < 2u * sampleWords; ++i)
        data[i] = (i / 16) % 2 ? 0x60 : 0xA0;
    return mod;
}

inline Bytes randomBytes(uint32_t seed, size_t count) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

inline Bytes sampleFile(const char* name) {
    std::ifstream in(fs::path(VELLORUM_SAMPLE_DIR) / name, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        throw std::runtime_error(std::string("the sample ") + name + " is not built");
    return bytes;
}

// --- Running vellorum ---------------------------------------------------------

struct Outcome {
    int status = -1; // the exit status, or -1 when it did not exit
    int signal = 0;  // the signal that ended it, if one did
    std::string out; // standard output (UTF-8)
    std::string err; // standard error
    bool exited() const { return signal == 0 && status >= 0; }
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "status " << o.status << ", signal " << o.signal << "\n--- stderr:\n"
              << o.err << "--- stdout (tail):\n"
              << (o.out.size() > 600 ? o.out.substr(o.out.size() - 600) : o.out);
}

// Exit statuses of the child before it reaches the program.
inline constexpr int CannotDropRoot = 125;
inline constexpr int UserCannotReachProgram = 124;

// Runs `vellorum --headless -C dir --keys keys extra...` and waits for it.
// `asUser` >= 0: the child drops root for that user id first, and runs a copy
// of the program in the scratch folder, since the build tree may lie in a
// folder only its owner can enter (a clone in root's home, or under mktemp -d).
// A frame limit and an alarm keep a fault from hanging the test.
inline Outcome runVellorum(const fs::path& dir, const std::string& keys,
                           std::vector<std::string> extra = {}, int asUser = -1) {
    ScratchDirectory capture;
    const fs::path outFile = capture / "stdout", errFile = capture / "stderr",
                   keyFile = capture / "keys";
    writeFile(keyFile, Bytes(keys.begin(), keys.end()));
    fs::path program = VELLORUM_BINARY_DIR "/vellorum";
    if (asUser >= 0) {
        const fs::path copy = capture / "vellorum";
        fs::copy_file(program, copy);
        ::chmod(copy.c_str(), 0755);
        program = copy;
    }
    std::vector<std::string> args = {
        program.string(), "--headless",  "--max-frames",  "300000", "-C",
        dir.string(),     "--keys-file", keyFile.string()};
    args.insert(args.end(), extra.begin(), extra.end());

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
        if (::chdir(capture.path().c_str()) != 0) _exit(125);
        if (asUser >= 0) {
            if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(asUser)) != 0 ||
                setuid(static_cast<uid_t>(asUser)) != 0)
                _exit(CannotDropRoot);
            if (::access(args[0].c_str(), X_OK) != 0) _exit(UserCannotReachProgram);
        }
        alarm(300);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(126);
    }
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    Outcome outcome;
    if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) outcome.signal = WTERMSIG(wstatus);
    outcome.out = readText(outFile);
    outcome.err = readText(errFile);
    return outcome;
}

// Key scripts. The prompt: "1" no music, "2" the card at 220h. Row 6 is
// highlighted at start; Up six times reaches row 0 and its four photos.
inline const std::string FirstSlideShow = "1 Up Up Up Up Up Up Enter";
inline const std::string MusicThenMenu = "2 wait:90 Esc";

// The credits screen reached the terminal.
inline bool showsCredits(const Outcome& o) {
    return o.out.find("Code:") != std::string::npos &&
           o.out.find("GUS Player:") != std::string::npos;
}

// The sound written by --wav holds something other than silence.
inline bool audible(const fs::path& wav) {
    const std::string bytes = readText(wav);
    for (size_t i = 44; i < bytes.size(); ++i)
        if (bytes[i] != 0) return true;
    return false;
}

} // namespace sys
