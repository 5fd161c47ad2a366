// The whole program on the sample report in the headless host: a full tour
// (every row, every photo there and back, every text to its end, then Esc) as
// fast as the machine goes, and the time from power-on to the first picture.
// The figures that matter are frames_per_s (at least 10,000 on one core) and
// cpu_s, the CPU seconds of one tour; bench/tour.sh gives the same figures
// for the vellorum executable itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "host/headless_host.h"
#include "host/options.h"
#include "platform/machine.h"
#include "shell/shell.h"
#include "tests/system/tour_script.h"

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The headless host without the console on standard output, and with the
// sound rendered in step with virtual time when asked, as --wav does.
class TourHost : public host::HeadlessHost {
  public:
    TourHost(const host::Options& options, bool withSound)
        : HeadlessHost(options), withSound_(withSound), sound_(4096 * 2) {}
    void onConsoleOutput(const uint8_t*, size_t) override {}
    void onRetrace(platform::Machine& machine, uint64_t frame) override {
        if (withSound_) {
            const uint64_t due = host::sampleFramesAt(machine.timePicoseconds());
            while (rendered_ < due) {
                const size_t count =
                    static_cast<size_t>(std::min<uint64_t>(due - rendered_, sound_.size() / 2));
                machine.renderAudio(sound_.data(), count);
                rendered_ += count;
            }
        }
        HeadlessHost::onRetrace(machine, frame);
    }

  private:
    bool withSound_;
    std::vector<int16_t> sound_;
    uint64_t rendered_ = 0;
};

host::Options tourOptions(const char* prompt) {
    host::Options options;
    options.headless = true;
    options.directory = VELLORUM_SAMPLE_DIR;
    std::string error;
    if (!host::parseKeyScript(tour::fullTour(prompt), options.script, error)) std::abort();
    return options;
}

void runTour(benchmark::State& state, const char* prompt, bool withSound) {
    const host::Options options = tourOptions(prompt);
    uint64_t frames = 0;
    int status = 0;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        TourHost host(options, withSound);
        platform::MachineConfig config;
        config.programBytes = programImageBytes;
        config.currentDirectory = options.directory;
        config.renderSound = withSound;
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        {
            platform::Machine machine(host, config);
            platform::ProgramFunctions program(loadProgram, programEntry);
            status = machine.run(program);
        }
        cpu += cpuSeconds() - cpuBefore;
        wall +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        frames += host.stats().framesEmulated;
        if (status != 0) break;
    }
    if (status != 0) {
        state.SkipWithError("the tour did not end with exit code 0 (is the sample report built?)");
        return;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames) / iterations;
    state.counters["frames_per_s"] = static_cast<double>(frames) / cpu;
    state.counters["cpu_s"] = cpu / iterations;
    state.counters["wall_s"] = wall / iterations;
}

void BM_FullTour(benchmark::State& state) {
    runTour(state, "1", false);
}
// Music on the card at 220h and mixed in step, as a --wav run does.
void BM_FullTourWithSound(benchmark::State& state) {
    runTour(state, "2", true);
}

// Stops the run at the first retrace, once its picture is taken.
class FirstPictureHost : public platform::Host {
  public:
    platform::Picture picture;
    void onRetrace(platform::Machine& machine, uint64_t) override {
        machine.scanout(picture);
        machine.stop(0);
    }
    void onDiagnostic(const char*) override {}
};

// Power-on, program load and start-up up to the first picture, in process.
void BM_StartToFirstPicture(benchmark::State& state) {
    auto host = std::make_unique<FirstPictureHost>();
    for (auto _ : state) {
        platform::MachineConfig config;
        config.programBytes = programImageBytes;
        config.currentDirectory = VELLORUM_SAMPLE_DIR;
        platform::Machine machine(*host, config);
        platform::ProgramFunctions program(loadProgram, programEntry);
        machine.run(program);
        benchmark::DoNotOptimize(host->picture.pixels[0]);
    }
}

BENCHMARK(BM_FullTour)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullTourWithSound)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartToFirstPicture)->Unit(benchmark::kMicrosecond);

} // namespace

// `bench_tour --print-tour [PROMPT]` prints the key script for bench/tour.sh.
int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--print-tour") == 0) {
        std::puts(tour::fullTour(argc >= 3 ? argv[2] : "1").c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
