// The headless host's own cost: frames per second in mode 12h with nothing
// written (the target: at least 10,000 on one core), with a little drawing
// every frame, on the real program's menu, and with every frame written as a
// PNG file for comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/headless_host.h"
#include "host/options.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "shell/shell.h"

namespace {

class QuietHost : public host::HeadlessHost {
  public:
    using HeadlessHost::HeadlessHost;
    void onConsoleOutput(const uint8_t*, size_t) override {}
};

// Asks for the picture of every retrace, as a host that shows each one does.
class ScanningHost : public QuietHost {
  public:
    using QuietHost::QuietHost;
    void onRetrace(platform::Machine& machine, uint64_t frame) override {
        machine.scanout(*picture_);
        benchmark::DoNotOptimize(picture_->pixels[0]);
        QuietHost::onRetrace(machine, frame);
    }

  private:
    std::unique_ptr<platform::Picture> picture_ = std::make_unique<platform::Picture>();
};

void setMapMask(uint8_t planes) {
    vga::outw(0x3C4, static_cast<uint16_t>(planes << 8 | 0x02));
}

void noLoad() {}

// Mode 12h with a full screen drawn once, then a key poll every retrace, as a
// menu waiting for a key does.
[[noreturn]] void idleEntry() {
    bios::setVideoMode(0x12);
    setMapMask(0x0F);
    vga::fillBytes(0, 0x5A, 80 * 480);
    for (;;) {
        vga::waitRetraceStart();
        (void)bios::keyWaiting();
    }
}

// The same, with a bar of 8 lines moving down the screen every frame.
[[noreturn]] void drawingEntry() {
    bios::setVideoMode(0x12);
    for (uint16_t line = 0;; line = static_cast<uint16_t>((line + 1) % 472)) {
        vga::waitRetraceStart();
        setMapMask(0x0F);
        vga::fillBytes(static_cast<uint16_t>(line * 80), 0x00, 80 * 8);
        setMapMask(0x03);
        vga::fillBytes(static_cast<uint16_t>((line + 1) * 80), 0xFF, 80 * 8);
        (void)bios::keyWaiting();
    }
}

template <class Host = QuietHost>
void runFrames(benchmark::State& state, void (*load)(), void (*entry)(), const char* keys,
               const char* directory, bool writeFrames) {
    const uint64_t frames = static_cast<uint64_t>(state.range(0));
    host::Options options;
    options.headless = true;
    options.maxFrames = frames;
    if (directory != nullptr) options.directory = directory;
    std::string error;
    if (!host::parseKeyScript(keys, options.script, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "vellorum_bench_frames";
    if (writeFrames) options.framesDir = folder.string();
    double seconds = 0;
    for (auto _ : state) {
        Host host(options);
        if (!host.prepare(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        platform::MachineConfig config;
        config.programBytes = programImageBytes;
        config.currentDirectory = options.directory;
        config.renderSound = false;
        platform::Machine machine(host, config);
        platform::ProgramFunctions program(load, entry);
        auto start = std::chrono::steady_clock::now();
        int status = machine.run(program);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != host::ExitStopped || host.stats().framesEmulated != frames) {
            state.SkipWithError("the run did not last the frames asked for");
            return;
        }
    }
    if (writeFrames) std::filesystem::remove_all(folder);
    state.counters["frames_per_s"] = static_cast<double>(frames * state.iterations()) / seconds;
}

void BM_HeadlessMode12hIdle(benchmark::State& state) {
    runFrames(state, noLoad, idleEntry, "wait:100000000", nullptr, false);
}
BENCHMARK(BM_HeadlessMode12hIdle)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_HeadlessMode12hDrawing(benchmark::State& state) {
    runFrames(state, noLoad, drawingEntry, "wait:100000000", nullptr, false);
}
BENCHMARK(BM_HeadlessMode12hDrawing)->Arg(20000)->Unit(benchmark::kMillisecond);

// Every frame's picture made (scanout), none written.
void BM_HeadlessMode12hScanout(benchmark::State& state) {
    runFrames<ScanningHost>(state, noLoad, drawingEntry, "wait:100000000", nullptr, false);
}
BENCHMARK(BM_HeadlessMode12hScanout)->Arg(2000)->Unit(benchmark::kMillisecond);

// The real program: Enter at the sound-card prompt, then its menu waits.
void BM_HeadlessMenu(benchmark::State& state) {
    runFrames(state, loadProgram, programEntry, "Enter wait:100000000", VELLORUM_SAMPLE_DIR, false);
}
BENCHMARK(BM_HeadlessMenu)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_HeadlessMode12hPngFrames(benchmark::State& state) {
    runFrames(state, noLoad, drawingEntry, "wait:100000000", nullptr, true);
}
BENCHMARK(BM_HeadlessMode12hPngFrames)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
