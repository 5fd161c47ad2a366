// A Host for unit tests: it counts retraces, keeps the console output and
// the diagnostics, types scripted keys when the program looks for one, and
// ends the run with status 3 when the script is used up and another key is
// wanted (or when a frame limit is reached), so that no test can hang.
//
//   test::TestHost host;
//   platform::Machine machine(host);
//   host.type({test::key::Down, test::key::Esc});
//   int status = test::runProgram(machine, [] { shell::programEntry(); });
//   EXPECT_EQ(host.console.find("Code:") != std::string::npos, true);
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/bios.h"
#include "platform/bios_model.h"
#include "platform/machine.h"
#include "platform/vga_model.h"

namespace test {

// Keys as the BIOS returns them: scan code in the high byte, character in the low.
namespace key {
inline constexpr uint16_t word(uint8_t scanCode, uint8_t character) {
    return static_cast<uint16_t>(scanCode << 8 | character);
}
inline constexpr uint16_t Esc = word(bios::scan::Esc, 0x1B);
inline constexpr uint16_t Enter = word(bios::scan::Enter, 0x0D);
inline constexpr uint16_t Space = 0x3920;
inline constexpr uint16_t Up = word(bios::scan::Up, 0);
inline constexpr uint16_t Down = word(bios::scan::Down, 0);
inline constexpr uint16_t Left = 0x4B00;
inline constexpr uint16_t Right = 0x4D00;
inline constexpr uint16_t Minus = word(bios::scan::Minus, '-');
inline constexpr uint16_t Equals = word(bios::scan::Equals, '=');
inline constexpr uint16_t KpMinus = word(bios::scan::KeypadMinus, '-');
inline constexpr uint16_t KpPlus = word(bios::scan::KeypadPlus, '+');
// The digit keys of the main row: 1 is scan code 02h ... 9 is 0Ah, 0 is 0Bh.
inline constexpr uint16_t digit(int d) {
    return word(static_cast<uint8_t>(d == 0 ? 0x0B : bios::scan::Digit1 + d - 1),
                static_cast<uint8_t>('0' + d));
}
} // namespace key

class TestHost : public platform::Host {
  public:
    static constexpr int ScriptEnded = 3; // the headless host's status for the same case

    // Keys still to type, one each time the program wants a key and none waits.
    std::deque<uint16_t> script;
    // false: an empty script just leaves the buffer empty (waitKey then lets frames pass).
    bool stopWhenScriptEnds = true;
    // Ends the run with ScriptEnded after this many retraces; 0: no limit.
    uint64_t maxFrames = 100'000;

    uint64_t retraces = 0;      // onRetrace calls so far
    uint64_t lastFrame = 0;     // the frame number of the latest one
    int keysWanted = 0;         // onKeyWanted calls so far
    bool scriptUsedUp = false;  // the run ended because a key was wanted after the script
    bool frameLimitHit = false; // the run ended at maxFrames
    std::string console;        // everything printed through DOS, code page 437 bytes
    std::vector<std::string> diagnostics;

    // Optional hooks, called before the host's own handling.
    std::function<void(platform::Machine&, uint64_t frame)> everyRetrace;
    std::function<void(platform::Machine&)> whenKeyWanted;
    std::function<void(const char* path, uint64_t offset, size_t count)> whenFileRead;

    void type(uint16_t key) { script.push_back(key); }
    void type(std::initializer_list<uint16_t> keys) { script.insert(script.end(), keys); }

    void onRetrace(platform::Machine& machine, uint64_t frame) override {
        ++retraces;
        lastFrame = frame;
        if (everyRetrace) everyRetrace(machine, frame);
        if (maxFrames && retraces >= maxFrames) {
            frameLimitHit = true;
            machine.stop(ScriptEnded);
        }
    }

    void onKeyWanted(platform::Machine& machine) override {
        ++keysWanted;
        if (whenKeyWanted) whenKeyWanted(machine);
        if (!machine.keyboard().empty()) return;
        if (script.empty()) {
            if (stopWhenScriptEnds) {
                scriptUsedUp = true;
                machine.stop(ScriptEnded);
            }
            return;
        }
        const uint16_t key = script.front();
        script.pop_front();
        machine.pressKey(static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key));
    }

    void onConsoleOutput(const uint8_t* text, size_t count) override {
        console.append(reinterpret_cast<const char*>(text), count);
    }

    void onDiagnostic(const char* line) override { diagnostics.emplace_back(line); }

    void onFileRead(const char* path, uint64_t offset, size_t count) override {
        if (whenFileRead) whenFileRead(path, offset, count);
    }
};

// Runs `body` as the program (Machine::run with `load` first, if given) and
// returns the exit status: dos::terminate's code, the host's stop status, or
// 0 when the body returns.
inline int runProgram(platform::Machine& machine, std::function<void()> body,
                      void (*load)() = nullptr) {
    class Body final : public platform::Program {
      public:
        Body(std::function<void()> body, void (*load)()) : body_(std::move(body)), load_(load) {}
        void load() override {
            if (load_) load_();
        }
        void entry() override { body_(); }

      private:
        std::function<void()> body_;
        void (*load_)();
    };
    Body program(std::move(body), load);
    return machine.run(program);
}

// The values written to one port, in order, from a port log.
inline std::vector<uint8_t> writesTo(const std::vector<platform::PortAccess>& log, uint16_t port) {
    std::vector<uint8_t> values;
    for (const platform::PortAccess& a : log)
        if (!a.read && a.port == port) values.push_back(a.value);
    return values;
}

} // namespace test
