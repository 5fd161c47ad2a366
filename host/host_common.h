// What both hosts share: the program they run, console text on standard
// output, platform diagnostics on standard error, and the --stats figures.
#pragma once
#include "host/console_text.h"
#include "platform/machine.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// The program a host runs, as its entry points (the real one's in main.cpp,
// a small one's in tests) and the two facts about it a host needs.
struct ProgramEntryPoints {
    void (*load)() = nullptr;
    void (*entry)() = nullptr;
    // The photo file the program needs in its current directory; when it is
    // missing the host says where the sample report is. nullptr: no such hint.
    const char* photoFile = nullptr;
    // The size of the program's image, for the DOS loader's memory layout.
    uint32_t imageBytes = 0;
};

struct RunStats {
    uint64_t framesEmulated = 0;
    uint64_t framesPresented = 0;
    uint64_t framesLate = 0; // late or dropped
    uint64_t audioUnderruns = 0;
    int64_t slowestFrameNanoseconds = 0;
};

// "vellorum: frames emulated N" and so on, one figure a line, on `out`.
void printStats(const RunStats& stats, std::FILE* out);

// The monotonic clock, in nanoseconds: what the window host paces by and
// times the frames it holds back in the X server on.
int64_t monotonicNow();

// One line on standard error, prefixed "vellorum: ".
[[gnu::format(printf, 1, 2)]] void hostMessage(const char* format, ...);

class ConsoleHost : public platform::Host {
  public:
    void onConsoleOutput(const uint8_t* text, size_t count) override;
    void onDiagnostic(const char* line) override;
    // On a terminal the screen is not cleared: what comes next starts a line
    // of its own instead of standing behind the prompt.
    void onScreenCleared() override;
    // At the end: writes what the converter still holds, ends the last line
    // and flushes standard output.
    void flushConsole();

  private:
    Cp437ToUtf8 console_;
    bool atLineStart_ = true;
};

using SteadyClock = std::chrono::steady_clock;

inline int64_t nanosecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
}

// SIGINT and SIGTERM are noted rather than acted on at once: a host ends the
// run at its next retrace, so that the files it writes are finished. A second
// signal of the same kind ends the process at once.
void catchStopSignals();
// The stop signal that arrived, or 0. A run it ends exits 128 + the signal.
int stopSignal();

// The number of sample frames (at platform::AudioSampleRate) in `picoseconds` of virtual time.
uint64_t sampleFramesAt(int64_t picoseconds);

} // namespace host
