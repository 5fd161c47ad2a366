// The stand-in PC's per-frame costs: scanout of the two graphics screens (the
// window host does one every frame), the photo viewer's plane stores, and a
// frame of retrace waiting with no picture asked for (the headless host).
#include <benchmark/benchmark.h>

#include <memory>

#include "photo/photo.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/test_host.h"
#include "tests/support/vga_sequences.h"

namespace {

struct QuietHost : platform::Host {
    void onRetrace(platform::Machine&, uint64_t) override {}
    void onDiagnostic(const char*) override {}
};

// A machine in the given screen with every plane holding a busy pattern.
struct Bench {
    QuietHost host;
    platform::Machine machine{host};
    std::unique_ptr<platform::Picture> picture = std::make_unique<platform::Picture>();

    // band: lines come in runs of this many alike (80 bytes a line), as in a
    // mosaic frame of that block size.
    explicit Bench(bool photoScreen, uint32_t band = 1) {
        if (photoScreen)
            test::enterUnchained320x240();
        else
            bios::setVideoMode(0x12);
        for (int k = 0; k < 4; ++k) {
            test::selectPlanes(static_cast<uint8_t>(1 << k));
            for (uint32_t i = 0; i < 0x10000; ++i) {
                const uint32_t at = i / 80 / band * 80 + i % 80;
                vga::writeByte(static_cast<uint16_t>(i), static_cast<uint8_t>(at * 7 + k * 31));
            }
        }
    }
};

void scanout(benchmark::State& state, bool photoScreen, uint32_t band = 1) {
    Bench b(photoScreen, band);
    for (auto _ : state) {
        b.machine.scanout(*b.picture);
        benchmark::DoNotOptimize(b.picture->pixels[0]);
    }
    state.counters["scanouts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(b.picture->width) + "x" + std::to_string(b.picture->height));
}

void BM_ScanoutMode12h(benchmark::State& state) {
    scanout(state, false);
}
// A mosaic frame of block size 16: each line as the one above but at a band's top.
void BM_ScanoutMosaicFrame(benchmark::State& state) {
    scanout(state, true, 16);
}
void BM_ScanoutPhotoScreen(benchmark::State& state) {
    scanout(state, true);
}

void BM_ScanoutText(benchmark::State& state) {
    QuietHost host;
    platform::Machine machine(host);
    auto picture = std::make_unique<platform::Picture>();
    for (auto _ : state) {
        machine.scanout(*picture);
        benchmark::DoNotOptimize(picture->pixels[0]);
    }
    state.counters["scanouts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One presented photo frame: per plane the Map Mask, then 8000 words.
void BM_PhotoFrameStores(benchmark::State& state) {
    Bench b(true);
    static uint8_t frame[64000];
    for (int i = 0; i < 64000; ++i)
        frame[i] = static_cast<uint8_t>(i * 13);
    uint16_t page = Page0PhotoOffset;
    for (auto _ : state) {
        for (int p = 0; p < 4; ++p) {
            test::selectPlanes(static_cast<uint8_t>(1 << p));
            for (int k = 0; k < 8000; ++k)
                vga::writeWord(static_cast<uint16_t>(page + 2 * k),
                               static_cast<uint16_t>(frame[8 * k + p] | frame[8 * k + p + 4] << 8));
        }
        page = page == Page0PhotoOffset ? Page1PhotoOffset : Page0PhotoOffset;
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The caption strip written into both pages as a new photo comes in: a Map
// Mask write before every byte.
void BM_CaptionStores(benchmark::State& state) {
    Bench b(true);
    static uint8_t strip[30 * 320];
    for (int i = 0; i < 30 * 320; ++i)
        strip[i] = static_cast<uint8_t>(i * 13);
    for (auto _ : state) {
        writeLinearToPage(strip, 30, 0);
        writeLinearToPage(strip, 30, PhotoScreenPageBytes);
        benchmark::ClobberMemory();
    }
    state.counters["captions/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A frame of the menu's key loop in the headless host: retrace wait, key check.
void BM_RetraceWaitMode12h(benchmark::State& state) {
    QuietHost host;
    platform::Machine machine(host);
    bios::setVideoMode(0x12);
    for (auto _ : state) {
        vga::waitRetraceStart();
        benchmark::DoNotOptimize(bios::keyWaiting());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The same frame spent in a plain polling loop on 3DAh, one I/O cycle per read.
void BM_StatusPollingFrameMode12h(benchmark::State& state) {
    QuietHost host;
    platform::Machine machine(host);
    bios::setVideoMode(0x12);
    for (auto _ : state) {
        while (vga::in(0x3DA) & 0x08) {
        }
        while (!(vga::in(0x3DA) & 0x08)) {
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ScanoutMode12h);
BENCHMARK(BM_ScanoutPhotoScreen);
BENCHMARK(BM_ScanoutMosaicFrame);
BENCHMARK(BM_ScanoutText);
BENCHMARK(BM_PhotoFrameStores);
BENCHMARK(BM_CaptionStores);
BENCHMARK(BM_RetraceWaitMode12h);
BENCHMARK(BM_StatusPollingFrameMode12h);
BENCHMARK_MAIN();
