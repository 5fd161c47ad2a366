// How long a key takes from the X server to the program, in the window host
// with a program waiting for keys in mode 12h: each key is sent to the window
// as a key press event on a connection of the typist's own, as a keyboard's
// comes. The target: never more than one frame (16.7 ms at 59.94 Hz). Needs
// an X display (bench/host_window.sh runs it under Xvfb); skipped without one.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

// The host's window, by its title.
Window findWindow(Display* display) {
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, "Vellorum") == 0) found = children[i];
            XFree(name);
        }
    }
    XFree(children);
    return found;
}

// A key pressed and let go in the window, as the server sends it.
void press(Display* display, Window window, KeySym symbol) {
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, symbol);
    for (int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&key));
    }
    XFlush(display);
}

void typist() {
    while (!programStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Display* display = XOpenDisplay(nullptr);
    const Window window = display != nullptr ? findWindow(display) : 0;
    if (window == 0) {
        // Ends the run (as SIGTERM does any): the program has read no key,
        // and the benchmark says so.
        if (display != nullptr) XCloseDisplay(display);
        std::raise(SIGTERM);
        return;
    }
    std::mt19937 random(1995);
    std::uniform_int_distribution<int> pause(20, 90);
    for (int i = 0; i < Keys; ++i) {
        // At random moments, so that every phase of the frame is tried.
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        pushedAt[i] = Clock::now();
        press(display, window, XK_Down);
        auto deadline = Clock::now() + std::chrono::seconds(2);
        while (keysRead.load() <= i && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    press(display, window, XK_Escape);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    press(display, window, XK_space); // leaves the final screen
    XCloseDisplay(display);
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
