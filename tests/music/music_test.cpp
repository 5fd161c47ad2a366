#include <atomic>
#include <thread>

#include "music_fixture.h"

namespace {

using musictest::MusicTest;

constexpr size_t Second = platform::MusicCard::SampleRate;

TEST_F(MusicTest, StatusIsOneFromLoadUntilAModuleLoads) {
    writeFile("song.mod", musictest::bytesOf(musictest::tiny()));
    run([&](platform::Machine&) {
        EXPECT_EQ(music::musicStatus, 1);
        freeLikeTheProgram();
        EXPECT_EQ(loadAfterInit("song.mod"), 0);
    });
    // The next run is a freshly loaded program again.
    run([&](platform::Machine& machine) {
        EXPECT_EQ(music::musicStatus, 1);
        EXPECT_FALSE(machine.musicCard().loaded());
    });
}

TEST_F(MusicTest, EveryKindOfModuleItAcceptsLoadsAndSounds) {
    struct Case {
        const char* tag;
        int channels;
    };
    const Case cases[] = {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6},
                          {"8CHN", 8}, {"OCTA", 8}, {"", 4}}; // "": untagged, 15 samples
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.tag ? c.tag : "15 samples");
        writeFile("song.mod", musictest::bytesOf(musictest::tiny(c.tag, c.channels)));
        run([&](platform::Machine& machine) {
            freeLikeTheProgram();
            EXPECT_EQ(loadAfterInit("song.mod"), 0) << diagnosticsText();
            music::musicStart();
            EXPECT_GT(loudest(machine, Second / 10), 1000);
            music::musicStop();
            music::musicFree();
        });
    }
}

TEST_F(MusicTest, FilesThatAreNoModuleAreRefusedLikeAMissingFile) {
    std::vector<uint8_t> text(3000, 'x');
    std::vector<uint8_t> noise(3000);
    uint32_t seed = 12345;
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    std::vector<uint8_t> unknownTag = musictest::bytesOf(musictest::tiny());
    std::memcpy(unknownTag.data() + 1080, "M!K!", 4);
    const std::vector<uint8_t> whole = musictest::bytesOf(musictest::tiny());
    const std::string total = std::to_string(whole.size());
    // The heads of other trackers' files: their signatures and zeros.
    auto headOf = [](size_t at, const char* signature, size_t bytes) {
        std::vector<uint8_t> head(bytes, 0);
        std::memcpy(head.data() + at, signature, std::strlen(signature));
        return head;
    };
    const std::string modOnly = "; the sound card player takes MOD only";

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes; // empty: no file at all
        std::string diagnostic;
    };
    const Case cases[] = {
        {"missing", {}, "cannot open song.mod: not found"},
        {"text", text, "song.mod is not a MOD module (unknown tag \"xxxx\""},
        {"noise", noise, "song.mod is not a MOD module"},
        {"XM", headOf(0, "Extended Module: our tune", 3000), "song.mod is an XM module" + modOnly},
        {"short XM", headOf(0, "Extended Module: ", 336), "song.mod is an XM module" + modOnly},
        {"S3M", headOf(44, "SCRM", 2000), "song.mod is an S3M module" + modOnly},
        {"IT", headOf(0, "IMPM", 2000), "song.mod is an IT module" + modOnly},
        {"unknown tag", unknownTag, "unknown tag \"M!K!\""},
        {"head only", std::vector<uint8_t>(whole.begin(), whole.begin() + 1000), "only 1000 bytes"},
        {"cut in the patterns", std::vector<uint8_t>(whole.begin(), whole.begin() + 1500),
         "cut short at byte 1500 of " + total},
        {"cut in the samples", std::vector<uint8_t>(whole.begin(), whole.end() - 2),
         "cut short at byte " + std::to_string(whole.size() - 2) + " of " + total},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir / "song.mod");
        if (!c.bytes.empty()) writeFile("song.mod", c.bytes);
        host.diagnostics.clear();
        run([&](platform::Machine& machine) {
            freeLikeTheProgram();
            const uint16_t before = machine.dos().largestFree();
            EXPECT_EQ(loadAfterInit("song.mod"), 1);
            EXPECT_FALSE(machine.musicCard().loaded());
            EXPECT_EQ(machine.dos().largestFree(), before); // nothing kept
            EXPECT_EQ(machine.dos().openFiles(), 0);
        });
        EXPECT_TRUE(diagnosed(c.diagnostic)) << diagnosticsText();
    }
}

// The song (head and patterns) and the 64 KB load buffer come from the DOS
// arena, the samples from the card's 1 MB.
TEST_F(MusicTest, NotEnoughMemoryGivesStatusThreeAndSaysWhich) {
    modwriter::Module big = musictest::tiny("8CHN", 8);
    for (int i = 0; i < 40; ++i)
        big.patterns.push_back(big.patterns.front());
    big.order.clear();
    for (int i = 0; i < 41; ++i)
        big.order.push_back(static_cast<uint8_t>(i));
    writeFile("big.mod", musictest::bytesOf(big));
    const uint16_t songParagraphs = (1084 + 41 * 64 * 8 * 4 + 15) / 16;

    struct Case {
        const char* what;
        int freeParagraphs; // -1: the program has not shrunk its block
        uint16_t status;
        const char* diagnostic;
    };
    const Case cases[] = {
        {"program keeps all memory", -1, 3, "the song needs"},
        {"song does not fit", songParagraphs - 1, 3, "the song needs"},
        {"buffer does not fit", songParagraphs + 1 + 0x1000 - 1, 3, "the 64 KB load buffer needs"},
        {"both just fit", songParagraphs + 1 + 0x1000, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.diagnostics.clear();
        run([&](platform::Machine& machine) {
            if (c.freeParagraphs >= 0) leaveFree(machine, static_cast<uint16_t>(c.freeParagraphs));
            const uint16_t before = machine.dos().largestFree();
            EXPECT_EQ(loadAfterInit("big.mod"), c.status);
            if (c.status != 0) {
                EXPECT_EQ(machine.dos().largestFree(), before);
            }
        });
        if (c.diagnostic) {
            EXPECT_TRUE(diagnosed(c.diagnostic)) << diagnosticsText();
        } else {
            EXPECT_TRUE(host.diagnostics.empty()) << diagnosticsText();
        }
    }
}

TEST_F(MusicTest, SamplesMustFitTheCardsMegabyte) {
    // Samples of the largest size a MOD allows (65535 words), each taking
    // 128 KB of card memory: eight fill the card exactly, nine do not.
    for (int count : {8, 9}) {
        SCOPED_TRACE(count);
        modwriter::Module m = musictest::tiny();
        m.samples.assign(count, musictest::square(0x1FFFE));
        writeFile("huge.mod", musictest::bytesOf(m));
        host.diagnostics.clear();
        run([&](platform::Machine& machine) {
            freeLikeTheProgram();
            EXPECT_EQ(loadAfterInit("huge.mod"), count == 8 ? 0 : 3);
            EXPECT_EQ(machine.musicCard().cardMemoryUsed(),
                      count == 8 ? platform::MusicCard::CardMemoryBytes : 0u);
        });
        EXPECT_EQ(diagnosed("of the card's 1024 KB"), count == 9) << diagnosticsText();
    }
}

TEST_F(MusicTest, FreeGivesTheDosMemoryBack) {
    writeFile("song.mod", musictest::bytesOf(musictest::tiny()));
    run([&](platform::Machine& machine) {
        freeLikeTheProgram();
        const uint16_t before = machine.dos().largestFree();
        ASSERT_EQ(loadAfterInit("song.mod"), 0);
        const uint16_t song = (1084 + 1024 + 15) / 16;
        // Each block costs its control paragraph as well.
        EXPECT_EQ(machine.dos().largestFree(), before - (song + 1) - (0x1000 + 1));
        music::musicStart();
        music::musicStop();
        music::musicFree();
        EXPECT_EQ(machine.dos().largestFree(), before);
        EXPECT_EQ(machine.musicCard().cardMemoryUsed(), 0u);
        EXPECT_EQ(loudest(machine, 1000), 0);
    });
}

TEST_F(MusicTest, SoundOnlyBetweenStartAndStop) {
    writeFile("song.mod", musictest::bytesOf(musictest::tiny()));
    run([&](platform::Machine& machine) {
        EXPECT_EQ(loudest(machine, 1000), 0); // nothing loaded
        freeLikeTheProgram();
        ASSERT_EQ(loadAfterInit("song.mod"), 0);
        EXPECT_EQ(loudest(machine, 1000), 0); // loaded, not started
        music::musicStart();
        EXPECT_TRUE(machine.musicCard().playing());
        EXPECT_GT(loudest(machine, 4410), 1000);
        music::musicStop();
        EXPECT_FALSE(machine.musicCard().playing());
        EXPECT_EQ(loudest(machine, 1000), 0);
    });
}

TEST_F(MusicTest, TheCardAnswersOnlyAtItsPort) {
    writeFile("song.mod", musictest::bytesOf(musictest::tiny()));
    struct Case {
        int gusPort;
        uint16_t soundPort;
        bool renderSound;
        bool heard;
    };
    const Case cases[] = {
        {0, 0x290, true, true},      // any port
        {0x240, 0x240, true, true},  // the card's own
        {0x240, 0x220, true, false}, // another port: loads and plays, nothing heard
        {0, 0x220, false, false},    // the host wants no sound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.gusPort << " " << c.soundPort);
        config.gusPort = c.gusPort;
        config.renderSound = c.renderSound;
        run([&](platform::Machine& machine) {
            freeLikeTheProgram();
            EXPECT_EQ(loadAfterInit("song.mod", c.soundPort), 0);
            music::musicStart();
            EXPECT_EQ(machine.musicCard().answering(), c.gusPort == 0 || c.gusPort == c.soundPort);
            EXPECT_EQ(loudest(machine, 4410) > 1000, c.heard);
        });
    }
}

// Two patterns at speed 1 (1.28 s each): the first sounds, the second cuts the
// note. Where the song goes on after its end decides whether it sounds again.
TEST_F(MusicTest, TheSongLoopsFromItsRestartPosition) {
    for (uint8_t restart : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(restart));
        modwriter::Module m = musictest::tiny();
        m.patterns[0].at(0, 1) = {0xFF, 0, 0xF, 1};
        modwriter::Pattern quiet(4);
        for (int ch = 0; ch < 4; ++ch)
            quiet.at(0, ch) = {0xFF, 0, 0xC, 0};
        m.patterns.push_back(quiet);
        m.order = {0, 1};
        m.restart = restart;
        writeFile("loop.mod", musictest::bytesOf(m));
        run([&](platform::Machine& machine) {
            freeLikeTheProgram();
            ASSERT_EQ(loadAfterInit("loop.mod"), 0);
            music::musicStart();
            EXPECT_GT(loudest(machine, Second), 1000); // 0.0 - 1.0 s: the first pattern
            loudest(machine, Second * 4 / 10);
            EXPECT_EQ(loudest(machine, Second), 0); // 1.4 - 2.4 s: the second
            loudest(machine, Second * 3 / 10);
            // 2.7 - 3.7 s: after the end, from the restart position
            EXPECT_EQ(loudest(machine, Second) > 1000, restart == 0);
        });
    }
}

// The host's audio thread pulls sound while the program loads, starts, stops
// and frees; libxmp must never see both at once.
TEST_F(MusicTest, RenderingFromAnotherThreadIsSafe) {
    writeFile("song.mod", musictest::bytesOf(musictest::tiny()));
    run([&](platform::Machine& machine) {
        freeLikeTheProgram();
        std::atomic<bool> done{false};
        std::thread audio([&] {
            std::vector<int16_t> buffer(2 * 256);
            while (!done)
                machine.renderAudio(buffer.data(), 256);
        });
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(loadAfterInit("song.mod"), 0);
            music::musicStart();
            music::musicStop();
            music::musicFree();
        }
        done = true;
        audio.join();
    });
}

} // namespace
