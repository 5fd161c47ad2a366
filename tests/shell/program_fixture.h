// What the shell and photo tests share: a tiny module of our own, the
// program run under the test host, and a few looks into video memory.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/vellorum.h"
#include "platform/machine.h"
#include "platform/vga_model.h"
#include "shell/shell.h"
#include "support/photo_files.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace fixture {

// A 31-sample "M.K." module with one empty pattern. With `oversized` its 31
// samples claim 128 KB each, more than the card's 1 MB, so the player
// answers "not enough memory" from the header alone.
inline void writeModule(const std::filesystem::path& file, bool oversized = false) {
    std::vector<uint8_t> mod(1084 + 1024, 0);
    std::memcpy(mod.data(), "vellorum test tune", 18);
    for (int s = 0; s < 31; ++s) {
        uint8_t* header = &mod[20 + 30 * s];
        const int words = oversized ? 0xFFFF : (s == 0 ? 16 : 0);
        header[22] = static_cast<uint8_t>(words >> 8);
        header[23] = static_cast<uint8_t>(words);
        header[25] = 64; // volume
        header[29] = 1;  // repeat length: no loop
    }
    mod[950] = 1;   // song length
    mod[951] = 127; // restart
    std::memcpy(&mod[1080], "M.K.", 4);
    if (!oversized) mod.resize(mod.size() + 32, 0x20); // the first sample's data
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(mod.data()), static_cast<std::streamsize>(mod.size()));
}

// The program on a machine of its own, run under the test host.
struct Program {
    test::TestHost host;
    std::unique_ptr<platform::Machine> machine;
    int status = -1;

    explicit Program(const std::filesystem::path& directory = ".") {
        platform::MachineConfig config;
        config.programBytes = programImageBytes;
        config.currentDirectory = directory.string();
        config.renderSound = false;
        machine = std::make_unique<platform::Machine>(host, config);
    }
    platform::Vga& vga() { return machine->vga(); }

    // From start-up: programEntry after loadProgram, as the loader runs it.
    int runFromEntry() {
        status = test::runProgram(
            *machine, [] { programEntry(); }, loadProgram);
        return status;
    }
    // Any part of the program, after loadProgram.
    int run(std::function<void()> body) {
        status = test::runProgram(*machine, std::move(body), loadProgram);
        return status;
    }
};

// The 80-byte row `row` of plane `plane` (mode 12h rows or photo-screen rows).
inline std::vector<uint8_t> planeRow(const platform::Vga& vga, int plane, int row) {
    const uint8_t* p = vga.plane(plane) + 80 * row;
    return {p, p + 80};
}

// The whole program in the headless host with `dir` as its current
// directory, `keys` as its script and shot:NAME pictures into `shots`.
struct HeadlessRun {
    int status;
    std::string out; // what it printed, as UTF-8
};
inline HeadlessRun runHeadless(const std::filesystem::path& dir, const std::string& shots,
                               const std::string& keys, const char* photoFile = nullptr) {
    const std::vector<std::string> args = {"vellorum", "--headless", "-C",     dir.string(),
                                           "--shots",  shots,        "--keys", keys};
    testing::internal::CaptureStdout();
    const int status = host::runVellorum(
        args, host::ProgramEntryPoints{loadProgram, programEntry, photoFile, programImageBytes});
    return {status, testing::internal::GetCapturedStdout()};
}

} // namespace fixture
