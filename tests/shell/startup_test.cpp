// Start-up and shutdown: the port key, the music's start and stop, the two
// load-failure messages, and exit code 0 on every way out.
#include "program_fixture.h"
#include "support/case_names.h"

#include "dataset/data.h"
#include "platform/bios_model.h"
#include "platform/dos_model.h"
#include "platform/music.h"
#include "platform/music_card.h"

namespace {

using fixture::Program;
using test::ScratchDirectory;

std::string consoleText(const uint8_t* text) {
    std::string s;
    while (*text != '$')
        s.push_back(static_cast<char>(*text++));
    return s;
}

struct PortKeyCase {
    const char* name;
    uint16_t key;
    uint16_t port; // 0: no music
    friend void PrintTo(const PortKeyCase& c, std::ostream* os) { *os << c.name; }
};

class PortKeyTest : public ::testing::TestWithParam<PortKeyCase> {};

TEST_P(PortKeyTest, ScanCodeAloneChoosesThePort) {
    const PortKeyCase& c = GetParam();
    ScratchDirectory dir;
    fixture::writeModule(dir / "amu-liz.mod");
    Program program(dir.path());
    bool sawMenu = false;
    uint16_t portAtMenu = 0, statusAtMenu = 0;
    bool playingAtMenu = false, answeringAtMenu = false;
    program.host.whenKeyWanted = [&](platform::Machine& m) {
        if (program.host.keysWanted != 2) return; // the first key read of the menu
        sawMenu = true;
        portAtMenu = music::soundPort;
        statusAtMenu = music::musicStatus;
        playingAtMenu = m.musicCard().playing();
        answeringAtMenu = m.musicCard().answering();
    };
    program.host.type({c.key, test::key::Esc});

    EXPECT_EQ(program.runFromEntry(), 0);
    ASSERT_TRUE(sawMenu);
    EXPECT_EQ(portAtMenu, c.port);
    if (c.port != 0) {
        EXPECT_EQ(statusAtMenu, 0);
        EXPECT_TRUE(playingAtMenu);
        EXPECT_FALSE(program.machine->musicCard().loaded()) << "the shutdown frees the module";
    } else {
        // Nothing in the music component was called: the card never saw a
        // port, and the status still reads "nothing loaded".
        EXPECT_EQ(statusAtMenu, 1);
        EXPECT_FALSE(answeringAtMenu);
        EXPECT_FALSE(playingAtMenu);
    }
    EXPECT_NE(program.host.console.find(consoleText(data::ExitScreenText)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Keys, PortKeyTest,
                         ::testing::Values(PortKeyCase{"Digit2", test::key::digit(2), 0x220},
                                           PortKeyCase{"Digit3", test::key::digit(3), 0x230},
                                           PortKeyCase{"Digit4", test::key::digit(4), 0x240},
                                           PortKeyCase{"Digit5", test::key::digit(5), 0x250},
                                           PortKeyCase{"Digit6", test::key::digit(6), 0x260},
                                           PortKeyCase{"Digit7", test::key::digit(7), 0x270},
                                           PortKeyCase{"Digit8", test::key::digit(8), 0x280},
                                           PortKeyCase{"Digit9", test::key::digit(9), 0x290},
                                           PortKeyCase{"ShiftDigit2", 0x0340 /* '@' */, 0x220},
                                           PortKeyCase{"ShiftDigit9", 0x0A28 /* '(' */, 0x290},
                                           PortKeyCase{"Enter", test::key::Enter, 0},
                                           PortKeyCase{"Esc", test::key::Esc, 0},
                                           PortKeyCase{"Digit1", test::key::digit(1), 0},
                                           PortKeyCase{"Digit0", test::key::digit(0), 0},
                                           PortKeyCase{"Keypad2", 0x5032, 0},
                                           PortKeyCase{"Keypad7", 0x4737, 0},
                                           PortKeyCase{"Keypad9", 0x4939, 0},
                                           PortKeyCase{"Keypad0", 0x5230, 0}),
                         test::caseName);

// The message stands alone at the top of a freshly cleared text screen, and
// no graphics mode was ever set.
void expectEndedWithMessage(Program& program, const uint8_t* message, bool& graphicsSeen) {
    EXPECT_EQ(program.status, 0);
    const std::string text = consoleText(message);
    const std::string banner = consoleText(data::StartBannerText);
    EXPECT_EQ(program.host.console, banner + text);
    EXPECT_FALSE(graphicsSeen);
    EXPECT_EQ(program.machine->bios().videoMode(), 0x03);
    const platform::Vga& vga = program.vga();
    for (size_t i = 0; i < 80 * 25; ++i) {
        const char expected = i < text.size() ? text[i] : ' ';
        const uint8_t shown = vga.planeByte(0, static_cast<uint16_t>(2 * i));
        if (shown != static_cast<uint8_t>(expected) && !(expected == ' ' && shown == 0)) {
            ADD_FAILURE() << "text cell " << i << " holds " << int(shown);
            break;
        }
    }
}

TEST(StartMusic, MissingModuleEndsWithFileNotFound) {
    ScratchDirectory dir; // no module in it
    Program program(dir.path());
    bool graphicsSeen = false;
    program.host.everyRetrace = [&](platform::Machine& m, uint64_t) {
        graphicsSeen |= m.vga().geometry().layout != platform::ScreenLayout::Text;
    };
    program.host.type(test::key::digit(2));
    program.runFromEntry();
    expectEndedWithMessage(program, data::FileNotFoundText, graphicsSeen);
    EXPECT_NE(program.host.console.find("    File or path not found!"), std::string::npos);
}

TEST(StartMusic, ModuleTooBigEndsWithNotEnoughMemory) {
    ScratchDirectory dir;
    fixture::writeModule(dir / "amu-liz.mod", /*oversized=*/true);
    Program program(dir.path());
    bool graphicsSeen = false;
    program.host.everyRetrace = [&](platform::Machine& m, uint64_t) {
        graphicsSeen |= m.vga().geometry().layout != platform::ScreenLayout::Text;
    };
    program.host.type(test::key::digit(5));
    program.runFromEntry();
    expectEndedWithMessage(program, data::NotEnoughMemoryText, graphicsSeen);
    EXPECT_NE(program.host.console.find("    Not enough memory!"), std::string::npos);
}

TEST(StartUp, KeyTypedBeforeThePromptIsDropped) {
    ScratchDirectory dir;
    fixture::writeModule(dir / "amu-liz.mod");
    Program program(dir.path());
    // "3" waits in the buffer before the flush; the key read after the
    // prompt is Enter, so no music.
    program.host.type({test::key::Enter, test::key::Esc});
    program.run([] {
        platform::current().pressKey(0x04, '3');
        programEntry();
    });
    EXPECT_EQ(program.status, 0);
    EXPECT_EQ(music::soundPort, 0);
    EXPECT_FALSE(program.machine->musicCard().answering());
}

TEST(StartUp, ResizesItsBlockToTheStackAndOneParagraph) {
    Program program;
    program.host.type({test::key::Enter, test::key::Esc});
    EXPECT_EQ(program.runFromEntry(), 0);
    const dos::EntryRegisters entry = program.machine->dos().entry();
    const uint16_t expected = static_cast<uint16_t>(entry.ss - entry.psp + entry.sp / 16 + 1);
    bool found = false;
    for (const platform::Dos::Block& block : program.machine->dos().blocks())
        if (block.segment == entry.psp) {
            found = true;
            EXPECT_EQ(block.paragraphs, expected);
        }
    EXPECT_TRUE(found);
}

TEST(LeaveProgram, EscInTheMenuFadesOverThirtyNineRetracesThenShowsTheCredits) {
    Program program;
    uint64_t retracesAtEsc = 0;
    program.host.whenKeyWanted = [&](platform::Machine&) {
        if (program.host.keysWanted == 2) retracesAtEsc = program.host.retraces;
    };
    program.host.type({test::key::Enter, test::key::Esc});
    EXPECT_EQ(program.runFromEntry(), 0);
    EXPECT_EQ(program.host.retraces - retracesAtEsc, 39u);
    const std::string credits = consoleText(data::ExitScreenText);
    ASSERT_GE(program.host.console.size(), credits.size());
    EXPECT_EQ(program.host.console.substr(program.host.console.size() - credits.size()), credits);
    EXPECT_EQ(program.machine->bios().videoMode(), 0x03);
}

} // namespace
