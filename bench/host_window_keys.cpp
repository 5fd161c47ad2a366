// How long a key takes from the window's event queue to the program, in the
// window host with a program waiting for keys in mode 12h. The target: the
// next retrace, so never more than one frame (16.7 ms at 59.94 Hz). Needs a
// display (bench/host_window.sh runs it under Xvfb); skipped without one.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "host/options.h"
#include "host/window_host.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/vga.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Keys = 40;

std::atomic<bool> programStarted{false};
std::atomic<int> keysRead{0};
Clock::time_point readAt[Keys];
Clock::time_point pushedAt[Keys];

void noLoad() {}

[[noreturn]] void keyReader() {
    bios::setVideoMode(0x12);
    vga::outw(0x3C4, 0x0F02);
    vga::fillBytes(0, 0x33, 80 * 480);
    programStarted = true;
    for (;;) {
        uint16_t key = bios::waitKey();
        if (bios::scanCode(key) == 0x01) dos::terminate(0);
        int n = keysRead.load();
        if (n < Keys) readAt[n] = Clock::now();
        keysRead = n + 1;
        // Every key changes the picture, as the menu's highlight does.
        vga::fillBytes(static_cast<uint16_t>((n % 60) * 640), static_cast<uint8_t>(n), 640);
    }
}

void push(SDL_Scancode code) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = code;
    SDL_PushEvent(&event);
}

void typist() {
    while (!programStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::mt19937 random(1995);
    std::uniform_int_distribution<int> pause(20, 90);
    for (int i = 0; i < Keys; ++i) {
        // At random moments, so that every phase of the frame is tried.
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        pushedAt[i] = Clock::now();
        push(SDL_SCANCODE_DOWN);
        auto deadline = Clock::now() + std::chrono::seconds(2);
        while (keysRead.load() <= i && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    push(SDL_SCANCODE_ESCAPE);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    push(SDL_SCANCODE_SPACE); // leaves the final screen
}

void BM_WindowKeyToProgram(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) {
        state.SkipWithError("no display (bench/host_window.sh runs this under Xvfb)");
        return;
    }
    double worst = 0;
    double total = 0;
    for (auto _ : state) {
        programStarted = false;
        keysRead = 0;
        host::Options options;
        options.noSound = true;
        options.scale = 1;
        std::thread typing(typist);
        int status = host::runWindow(options, host::ProgramEntryPoints{noLoad, keyReader, nullptr});
        typing.join();
        if (status != 0 || keysRead.load() != Keys) {
            state.SkipWithError("the program did not read every key");
            return;
        }
        for (int i = 0; i < Keys; ++i) {
            double ms = std::chrono::duration<double, std::milli>(readAt[i] - pushedAt[i]).count();
            worst = std::max(worst, ms);
            total += ms;
        }
    }
    state.counters["mean_ms"] = total / (Keys * static_cast<double>(state.iterations()));
    state.counters["max_ms"] = worst;
    state.counters["max_frames"] = worst / (1000.0 / 59.94);
}
BENCHMARK(BM_WindowKeyToProgram)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
