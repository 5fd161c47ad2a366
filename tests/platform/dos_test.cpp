#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_model.h"
#include "shell/program.h"
#include "support/test_host.h"

namespace fs = std::filesystem;

namespace {

// A fresh current directory for the machine, removed afterwards.
class DosFiles : public ::testing::Test {
  protected:
    fs::path dir = fs::temp_directory_path() /
                   ("vellorum-dos-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    test::TestHost host;
    std::unique_ptr<platform::Machine> machine;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        std::string hundred;
        for (int i = 0; i < 100; ++i)
            hundred += static_cast<char>(i);
        write("data.bin", hundred);
        write("outside.bin", "x");
        machine = std::make_unique<platform::Machine>(
            host, platform::MachineConfig{0, dir.string(), false});
    }
    void TearDown() override {
        machine.reset();
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
};

TEST_F(DosFiles, ShortReadIsNoErrorAndReportsTheCountRead) {
    const dos::Result open = dos::openFile("DATA.BIN"); // DOS names know no case
    ASSERT_FALSE(open.carry);
    EXPECT_GE(open.value, 5);
    EXPECT_FALSE(dos::seek(open.value, 0, 90).carry);
    uint8_t buffer[64] = {};
    const dos::Result read = dos::read(open.value, buffer, sizeof buffer);
    EXPECT_FALSE(read.carry);
    EXPECT_EQ(read.value, 10);
    EXPECT_EQ(buffer[0], 90);
    EXPECT_EQ(buffer[9], 99);
    EXPECT_EQ(dos::read(open.value, buffer, sizeof buffer).value, 0);
    dos::closeFile(open.value);
    EXPECT_EQ(machine->dos().openFiles(), 0);
}

TEST_F(DosFiles, SeekTakesAThirtyTwoBitOffsetAsHighAndLowWords) {
    std::string big(0x11171, '\0');
    big[0x11170] = 'Z';
    write("big.bin", big);
    const dos::Result open = dos::openFile("big.bin");
    ASSERT_FALSE(open.carry);
    EXPECT_FALSE(dos::seek(open.value, 0x0001, 0x1170).carry);
    uint8_t byte = 0;
    EXPECT_EQ(dos::read(open.value, &byte, 1).value, 1);
    EXPECT_EQ(byte, 'Z');
}

TEST_F(DosFiles, EachReadIsAnnouncedToTheHostWhichMayPutTheBytesInPlaceFirst) {
    // A file that arrives while the program runs: all zeros until the host
    // writes the bytes asked for, as the web page does with a report's pieces.
    write("late.bin", std::string(100, '\0'));
    struct Read {
        std::string path;
        uint64_t offset;
        size_t count;
    };
    std::vector<Read> reads;
    host.whenFileRead = [&](const char* path, uint64_t offset, size_t count) {
        reads.push_back({path, offset, count});
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(offset));
        for (size_t i = 0; i < count && offset + i < 100; ++i)
            file.put(static_cast<char>(offset + i));
    };
    const dos::Result open = dos::openFile("LATE.BIN");
    ASSERT_FALSE(open.carry);
    ASSERT_FALSE(dos::seek(open.value, 0, 40).carry);
    uint8_t buffer[8] = {};
    EXPECT_EQ(dos::read(open.value, buffer, 4).value, 4);
    EXPECT_EQ(dos::read(open.value, buffer + 4, 4).value, 4);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buffer[i], 40 + i) << i;
    // Past the end the read is still announced; it delivers nothing.
    ASSERT_FALSE(dos::seek(open.value, 0, 100).carry);
    EXPECT_EQ(dos::read(open.value, buffer, 8).value, 0);
    dos::closeFile(open.value);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(fs::path(reads[0].path),
              dir / "late.bin"); // as found, whatever case the program used
    EXPECT_EQ(reads[0].offset, 40u);
    EXPECT_EQ(reads[1].offset, 44u);
    EXPECT_EQ(reads[2].offset, 100u);
    EXPECT_EQ(reads[2].count, 8u);
}

TEST_F(DosFiles, BadHandlesAreRefusedWithError6) {
    const dos::Result open = dos::openFile("data.bin");
    dos::closeFile(open.value);
    uint8_t buffer[4];
    for (uint16_t handle : {uint16_t{0}, uint16_t{4}, open.value, uint16_t{99}, uint16_t{0xFFFF}}) {
        EXPECT_EQ(dos::read(handle, buffer, 4).carry, true) << handle;
        EXPECT_EQ(dos::read(handle, buffer, 4).value, 6) << handle;
        EXPECT_EQ(dos::seek(handle, 0, 0).value, 6) << handle;
    }
}

TEST_F(DosFiles, NamesThatAreNotPlainShortNamesInTheCurrentDirectoryAreRefused) {
    fs::create_symlink(dir / "outside.bin", dir / "link.bin");
    struct Case {
        const char* name;
        uint16_t error;
        const char* why; // a word of the diagnostic
    };
    const Case cases[] = {
        {"../data.bin", 3, "not paths"},
        {"sub/data.bin", 3, "not paths"},
        {"sub\\data.bin", 3, "not paths"},
        {"C:DATA.BIN", 3, "not paths"},
        {"..", 3, "directory"},
        {"sub", 2, "directory"},
        {"missing.bin", 2, "no such file"},
        {"toolongname.bin", 2, "8.3"},
        {"data.binary", 2, "8.3"},
        {"", 2, "without a name"},
        {"a b.bin", 2, "8.3"},
        {"*.bin", 2, "8.3"},
        {".bin", 2, "8.3"},
        {"link.bin", 5, "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.diagnostics.clear();
        const dos::Result r = dos::openFile(c.name);
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.value, c.error);
        ASSERT_EQ(host.diagnostics.size(), 1u);
        EXPECT_NE(host.diagnostics[0].find(c.why), std::string::npos) << host.diagnostics[0];
        if (*c.name) {
            EXPECT_NE(host.diagnostics[0].find(c.name), std::string::npos) << host.diagnostics[0];
        }
    }
    EXPECT_EQ(machine->dos().openFiles(), 0);
}

TEST_F(DosFiles, UnreadableFileGivesError5) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    write("locked.bin", "secret");
    fs::permissions(dir / "locked.bin", fs::perms::none);
    const dos::Result r = dos::openFile("locked.bin");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.value, 5);
    ASSERT_EQ(host.diagnostics.size(), 1u);
    EXPECT_NE(host.diagnostics[0].find("unreadable"), std::string::npos);
}

TEST_F(DosFiles, TheHandleTableHoldsFifteenFiles) {
    for (int i = 0; i < platform::Dos::MaxOpenFiles; ++i) {
        const dos::Result r = dos::openFile("data.bin");
        ASSERT_FALSE(r.carry);
        EXPECT_EQ(r.value, 5 + i);
    }
    const dos::Result full = dos::openFile("data.bin");
    EXPECT_TRUE(full.carry);
    EXPECT_EQ(full.value, 4);
    dos::closeFile(7);
    EXPECT_EQ(dos::openFile("data.bin").value, 7);
}

// A machine loaded with the program's own image.
class DosMemory : public ::testing::Test {
  protected:
    test::TestHost host;
    platform::Machine machine{host, [] {
                                  platform::MachineConfig config;
                                  config.programBytes = programImageBytes;
                                  return config;
                              }()};
};

TEST_F(DosMemory, TheProgramOwnsAllMemoryUntilItShrinksItsBlock) {
    const dos::EntryRegisters entry = dos::entryRegisters();
    EXPECT_EQ(entry.sp, 1024);
    // The image, then the stack, lie between the prefix and SS:SP.
    EXPECT_GE((entry.ss - entry.psp - 16) * 16u, programImageBytes);
    EXPECT_LT((entry.ss - entry.psp - 16) * 16u, programImageBytes + 16);
    EXPECT_EQ(dos::allocateMemory(1).carry, true);
    EXPECT_EQ(dos::allocateMemory(1).value, 0);

    const uint16_t keep = static_cast<uint16_t>(entry.ss - entry.psp + entry.sp / 16 + 1);
    EXPECT_FALSE(dos::resizeMemory(entry.psp, keep).carry);
    const uint16_t freed = static_cast<uint16_t>(0xA000 - (entry.psp + keep) - 1);
    EXPECT_GT(freed * 16, 200 * 1024); // room for the music's module
    const dos::Result tooMuch = dos::allocateMemory(static_cast<uint16_t>(freed + 1));
    EXPECT_TRUE(tooMuch.carry);
    EXPECT_EQ(tooMuch.value, freed);
    const dos::Result module = dos::allocateMemory(freed);
    EXPECT_FALSE(module.carry);
    EXPECT_EQ(module.value, entry.psp + keep + 1);
}

TEST_F(DosMemory, FreedBlocksMergeAndBadBlocksAreRefused) {
    const dos::EntryRegisters entry = dos::entryRegisters();
    ASSERT_FALSE(dos::resizeMemory(entry.psp, 0x1000).carry);
    const uint16_t largest = dos::allocateMemory(0xFFFF).value;
    const dos::Result a = dos::allocateMemory(0x100);
    const dos::Result b = dos::allocateMemory(0x200);
    ASSERT_FALSE(a.carry);
    ASSERT_FALSE(b.carry);
    EXPECT_EQ(b.value, a.value + 0x101); // a control block between them
    EXPECT_FALSE(dos::freeMemory(a.value).carry);
    EXPECT_FALSE(dos::freeMemory(b.value).carry);
    EXPECT_EQ(dos::allocateMemory(0xFFFF).value, largest);

    EXPECT_EQ(dos::freeMemory(a.value).value, 9); // already free
    EXPECT_EQ(dos::resizeMemory(0x1234, 1).value, 9);
    // Growing past the free memory behind it fails with the most the block could have.
    const dos::Result grow = dos::resizeMemory(entry.psp, 0xFFFF);
    EXPECT_TRUE(grow.carry);
    EXPECT_EQ(grow.value, 0xA000 - entry.psp);
    EXPECT_FALSE(dos::resizeMemory(entry.psp, grow.value).carry);
}

class DosConsole : public ::testing::Test {
  protected:
    test::TestHost host;
    platform::Machine machine{host};

    std::string row(int r) {
        std::string s;
        for (int c = 0; c < 80; ++c)
            s += static_cast<char>(
                machine.vga().planeByte(0, static_cast<uint16_t>(2 * (r * 80 + c))));
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    static void print(const std::string& text) {
        dos::printString(reinterpret_cast<const uint8_t*>((text + "$").c_str()));
    }
};

TEST_F(DosConsole, PrintWritesTheTextScreenAndHandsTheBytesToTheHost) {
    print("Hello\r\n\xC9\xCD\xBB");
    EXPECT_EQ(row(0), "Hello");
    EXPECT_EQ(row(1), "\xC9\xCD\xBB");
    EXPECT_EQ(machine.vga().planeByte(1, 2 * 80), 0x07);
    EXPECT_EQ(host.console, "Hello\r\n\xC9\xCD\xBB");
    EXPECT_EQ(machine.vga().crtc(0x0F), 80 + 3); // the hardware cursor follows
}

TEST_F(DosConsole, LongLinesWrapAndTheLastRowScrolls) {
    print(std::string(85, 'x'));
    EXPECT_EQ(row(0), std::string(80, 'x'));
    EXPECT_EQ(row(1), "xxxxx");
    print("\r\n");
    for (int i = 2; i <= 24; ++i)
        print("line " + std::to_string(i) + "\r\n");
    print("line 25");
    EXPECT_EQ(row(0), "xxxxx"); // the first row went off the top
    EXPECT_EQ(row(1), "line 2");
    EXPECT_EQ(row(23), "line 24");
    EXPECT_EQ(row(24), "line 25");
    EXPECT_EQ(machine.bios().cursorRow(), 24);
    EXPECT_EQ(machine.bios().cursorColumn(), 7);
}

} // namespace
