#include "host/host_common.h"

#include "lib/printable.h"
#include "lib/stop_signals.h"

#include <csignal>
#include <cstdarg>
#include <ctime>
#include <sys/resource.h>

namespace host {

int64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void printStats(const RunStats& stats, std::FILE* out) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::fprintf(out, "vellorum: frames emulated %llu\n",
                 static_cast<unsigned long long>(stats.framesEmulated));
    std::fprintf(out, "vellorum: frames presented %llu\n",
                 static_cast<unsigned long long>(stats.framesPresented));
    std::fprintf(out, "vellorum: frames late or dropped %llu\n",
                 static_cast<unsigned long long>(stats.framesLate));
    std::fprintf(out, "vellorum: audio underruns %llu\n",
                 static_cast<unsigned long long>(stats.audioUnderruns));
    std::fprintf(out, "vellorum: cpu seconds %.3f\n", cpu);
    std::fprintf(out, "vellorum: slowest frame %.3f ms\n",
                 static_cast<double>(stats.slowestFrameNanoseconds) / 1e6);
}

void hostMessage(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Paths, tokens and what a report holds reach the terminal as text.
    std::fprintf(stderr, "vellorum: %s\n", terminal::printable(line).c_str());
}

void ConsoleHost::onConsoleOutput(const uint8_t* text, size_t count) {
    std::string utf8 = console_.convert(text, count);
    if (utf8.empty()) return;
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    atLineStart_ = utf8.back() == '\n';
    // The banner and prompt end without a line end and must show while the
    // program waits for the answer.
    std::fflush(stdout);
}

void ConsoleHost::onScreenCleared() {
    if (atLineStart_) return;
    std::fputc('\n', stdout);
    atLineStart_ = true;
}

void ConsoleHost::onDiagnostic(const char* line) {
    std::fprintf(stderr, "vellorum: %s\n", terminal::printable(line).c_str());
}

void ConsoleHost::flushConsole() {
    std::string rest = console_.flush();
    std::fwrite(rest.data(), 1, rest.size(), stdout);
    if (!rest.empty()) atLineStart_ = rest.back() == '\n';
    // The terminal's own prompt comes next: give it a line of its own.
    if (!atLineStart_) std::fputc('\n', stdout);
    atLineStart_ = true;
    std::fflush(stdout);
}

// A second Ctrl+C ends the run at once, as it would without the host.
void catchStopSignals() {
    stopsignals::catchSignals({SIGINT, SIGTERM}, SA_RESETHAND | SA_RESTART);
}

int stopSignal() {
    return stopsignals::caught();
}

uint64_t sampleFramesAt(int64_t picoseconds) {
    if (picoseconds <= 0) return 0;
    constexpr uint64_t PerSecond = 1'000'000'000'000ull;
    uint64_t ps = static_cast<uint64_t>(picoseconds);
    constexpr uint64_t Rate = platform::AudioSampleRate;
    return ps / PerSecond * Rate + ps % PerSecond * Rate / PerSecond;
}

} // namespace host
