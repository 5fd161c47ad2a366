// Tiny modules written into a folder of their own, and a machine whose
// current directory is that folder, for the music tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generators/modgen/mod_writer.h"
#include "platform/dos.h"
#include "platform/dos_model.h"
#include "platform/machine.h"
#include "platform/music.h"
#include "platform/music_card.h"
#include "shell/program.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace musictest {

// A looped square wave, loud enough to be told from silence at once.
inline modwriter::Sample square(size_t bytes = 64) {
    modwriter::Sample s;
    s.name = "square";
    s.data.resize(bytes);
    for (size_t i = 0; i < bytes; ++i)
        s.data[i] = (i % 32) < 16 ? 100 : -100;
    s.loopStart = 0;
    s.loopLength = static_cast<uint32_t>(std::min<size_t>(bytes, 64));
    return s;
}

// One pattern with C-2 struck on every channel.
inline modwriter::Module tiny(const std::string& tag = "M.K.", int channels = 4) {
    modwriter::Module m;
    m.title = "fixture";
    m.tag = tag;
    m.channels = channels;
    m.samples = {square()};
    modwriter::Pattern p(channels);
    for (int ch = 0; ch < channels; ++ch)
        p.at(0, ch) = {12, 1, 0, 0};
    m.patterns = {p};
    m.order = {0};
    return m;
}

inline std::vector<uint8_t> bytesOf(const modwriter::Module& m) {
    return modwriter::write(m);
}

class MusicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        config.currentDirectory = dir.path().string();
        config.programBytes = programImageBytes; // the memory the program leaves the card
    }

    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        test::writeFile(dir / name, bytes);
    }

    // Runs `body` as the program on a machine with this test's configuration.
    int run(const std::function<void(platform::Machine&)>& body) {
        platform::Machine machine(host, config);
        return test::runProgram(machine, [&] { body(machine); });
    }

    // What the program's start-up does: shrink its block to the image and
    // stack, giving the rest of conventional memory back to DOS.
    static void freeLikeTheProgram() {
        const dos::EntryRegisters r = dos::entryRegisters();
        dos::resizeMemory(r.psp, static_cast<uint16_t>(r.ss + r.sp / 16 - r.psp + 1));
    }

    // Shrinks the program's block so that exactly `paragraphs` are free behind it.
    static void leaveFree(platform::Machine& machine, uint16_t paragraphs) {
        const platform::Dos::Block program = machine.dos().blocks().front();
        dos::resizeMemory(program.segment,
                          static_cast<uint16_t>(program.paragraphs - paragraphs - 1));
        ASSERT_EQ(machine.dos().largestFree(), paragraphs);
    }

    static uint16_t loadAfterInit(const char* name, uint16_t port = 0x220) {
        music::soundPort = port;
        music::musicInit();
        music::musicSetDefaults();
        music::musicLoad(name);
        return music::musicStatus;
    }

    // The loudest sample in the next `frames` frames the card gives.
    static int loudest(platform::Machine& machine, size_t frames) {
        std::vector<int16_t> buffer(frames * 2, 0x5555);
        machine.renderAudio(buffer.data(), frames);
        int peak = 0;
        for (int16_t s : buffer)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }

    bool diagnosed(const std::string& text) const {
        for (const std::string& line : host.diagnostics)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::string diagnosticsText() const {
        std::string all;
        for (const std::string& line : host.diagnostics)
            all += line + "\n";
        return all;
    }

    test::ScratchDirectory dir;
    platform::MachineConfig config;
    test::TestHost host;
};

} // namespace musictest
