// What the music costs: the sample module playing on the sound card, one
// second of 44100 Hz stereo per iteration, pulled in slices the size the
// audio device asks for. Reports the share of one core it takes and the heap
// allocations per render call (there must be none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/music.h"
#include "platform/music_card.h"
#include "shell/program.h"

// Counts every heap allocation in the process; glibc's own entry points do the work.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}
namespace {
std::atomic<long> allocations{0};
}
extern "C" void* malloc(size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

namespace {

class QuietHost : public platform::Host {
  public:
    void onRetrace(platform::Machine&, uint64_t) override {}
    void onDiagnostic(const char*) override {}
};

void startSampleModule() {
    const dos::EntryRegisters r = dos::entryRegisters();
    dos::resizeMemory(r.psp, static_cast<uint16_t>(r.ss + r.sp / 16 - r.psp + 1));
    music::soundPort = 0x220;
    music::musicInit();
    music::musicSetDefaults();
    music::musicLoad("amu-liz.mod");
    if (music::musicStatus == 0) music::musicStart();
}

void BM_MusicRender(benchmark::State& state) {
    QuietHost host;
    platform::MachineConfig config;
    config.currentDirectory = VELLORUM_SAMPLE_DIR;
    config.programBytes = programImageBytes;
    platform::Machine machine(host, config);
    platform::ProgramFunctions program(nullptr, startSampleModule);
    machine.run(program);
    if (!machine.musicCard().playing()) {
        state.SkipWithError("the sample module did not load (build the sample_module target)");
        return;
    }
    const size_t slice = static_cast<size_t>(state.range(0));
    const size_t second = platform::MusicCard::SampleRate;
    std::vector<int16_t> buffer(slice * 2);
    long calls = 0, renderAllocations = 0, peak = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t done = 0; done < second; done += slice) {
            const long before = allocations.load(std::memory_order_relaxed);
            machine.renderAudio(buffer.data(), std::min(slice, second - done));
            renderAllocations += allocations.load(std::memory_order_relaxed) - before;
            ++calls;
        }
        peak = std::max<long>(peak, std::abs(buffer[0]) + std::abs(buffer[slice]));
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["core_pct"] = 100.0 * elapsed / static_cast<double>(state.iterations());
    state.counters["allocs_per_call"] =
        static_cast<double>(renderAllocations) / static_cast<double>(calls);
    if (peak == 0) state.SkipWithError("the card gave only silence");
}
BENCHMARK(BM_MusicRender)->Arg(512)->Arg(1024)->Arg(44100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
