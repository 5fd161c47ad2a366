// The photo viewer's hot path: one transition frame is a mosaic built in the
// linear buffer plus its 32,000 word stores into the hidden page and the
// flip. Budget: under 0.1 ms a frame on one core, at every block size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "dataset/photo_record.h"
#include "photo/photo.h"
#include "platform/machine.h"
#include "shell/shell.h"

namespace {

struct QuietHost : platform::Host {
    void onRetrace(platform::Machine&, uint64_t) override {}
    void onDiagnostic(const char*) override {}
};

benchmark::State* activeState = nullptr;
int activeBlockSize = 1;

void fillPhoto() {
    uint32_t state = 1;
    for (uint8_t& pixel : photoPixels) {
        state = state * 1664525 + 1013904223;
        pixel = static_cast<uint8_t>(14 + (state >> 24) % 242);
    }
}

template <void (*Body)()> void runOnMachine(benchmark::State& state, const std::string& dir = ".") {
    QuietHost host;
    platform::MachineConfig config;
    config.programBytes = programImageBytes;
    config.renderSound = false;
    config.currentDirectory = dir;
    auto machine = std::make_unique<platform::Machine>(host, config);
    activeState = &state;
    platform::ProgramFunctions program(loadProgram, Body);
    machine->run(program);
}

void frameLoop() {
    enterPhotoScreen();
    fillPhoto();
    const auto size = static_cast<int16_t>(activeBlockSize);
    for (auto _ : *activeState) {
        renderMosaic(size);
        presentPhotoFrame(mosaicBuffer);
    }
}

void renderLoop() {
    fillPhoto();
    const auto size = static_cast<int16_t>(activeBlockSize);
    for (auto _ : *activeState) {
        renderMosaic(size);
        benchmark::DoNotOptimize(mosaicBuffer);
    }
}

void presentLoop() {
    enterPhotoScreen();
    fillPhoto();
    for (auto _ : *activeState)
        presentPhotoFrame(photoPixels);
}

void BM_TransitionFrame(benchmark::State& state) {
    activeBlockSize = static_cast<int>(state.range(0));
    runOnMachine<frameLoop>(state);
}
void BM_RenderMosaic(benchmark::State& state) {
    activeBlockSize = static_cast<int>(state.range(0));
    runOnMachine<renderLoop>(state);
}
void BM_PresentPhotoFrame(benchmark::State& state) {
    runOnMachine<presentLoop>(state);
}

// A whole transition, 49 frames and the load of a photo from the file.
const uint8_t TwoPhotos[] = {1, 2, 0xFF};
void transitionLoop() {
    prepareMenuScreen();
    currentList = TwoPhotos;
    enterPhotoScreen();
    currentIndex = 0;
    loadPhoto();
    for (auto _ : *activeState) {
        currentIndex = static_cast<int16_t>(1 - currentIndex);
        transitionToPhoto();
    }
}

void BM_WholeTransition(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vellorum-bench";
    std::filesystem::create_directories(dir);
    {
        std::vector<char> record(2 * data::PhotoRecordBytes, 20);
        std::ofstream(dir / "report.vlt", std::ios::binary).write(record.data(), record.size());
    }
    runOnMachine<transitionLoop>(state, dir.string());
    state.counters["per_frame_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 49,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(dir);
}

} // namespace

BENCHMARK(BM_TransitionFrame)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(5)
    ->Arg(16)
    ->Arg(33)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderMosaic)->Arg(1)->Arg(2)->Arg(3)->Arg(33)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentPhotoFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeTransition)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
