// The main menu: the highlight and its moves, the dispatch on Enter, the
// redraw after every excursion, and the stack after many excursions.
#include "program_fixture.h"
#include "support/case_names.h"

#include <set>

#include "dataset/data.h"
#include "dataset/install.h"
#include "photo/photo.h"
#include "platform/bios.h"
#include "textpages/textpages.h"

namespace {

using fixture::Program;
using test::ScratchDirectory;

enum class RowLook { Normal, Highlighted, Other };

RowLook lookOfRow(const platform::Vga& vga, int row) {
    bool normal = true, highlighted = true;
    for (int j = 0; j < 41; ++j)
        for (int r = 0; r < 13; ++r) {
            const uint8_t shown =
                vga.planeByte(2, static_cast<uint16_t>(3922 + 1040 * row + j + 80 * r));
            const uint8_t glyph = data::GlyphFont[13 * (data::MenuLabelTable[row][j] - 32) + r];
            normal &= shown == glyph;
            highlighted &= shown == static_cast<uint8_t>(glyph ^ 0xFF);
        }
    return normal ? RowLook::Normal : highlighted ? RowLook::Highlighted : RowLook::Other;
}

// Every row normal but `selected`, which is highlighted.
void expectHighlightOn(const platform::Vga& vga, int selected) {
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(lookOfRow(vga, row), row == selected ? RowLook::Highlighted : RowLook::Normal)
            << "row " << row;
}

// The background as shown: rows 0..476 of planes 0, 1 and 3 (plane 2 carries the labels).
void expectBackgroundShown(const platform::Vga& vga) {
    for (int p : {0, 1, 3})
        EXPECT_EQ(0, std::memcmp(vga.plane(p), data::MenuBackground[p], 38160)) << "plane " << p;
}

// What the screen holds when the menu reads a key.
struct MenuLook {
    int selection = -1;
    bool planar16 = false;
    std::array<std::array<uint8_t, 3>, 16> dac{};
};

MenuLook lookAtMenu(platform::Machine& m) {
    MenuLook look;
    look.selection = menuSelection;
    look.planar16 = m.vga().geometry().layout == platform::ScreenLayout::Planar16;
    for (int i = 0; i < 16; ++i)
        look.dac[i] = m.vga().dacEntry(i);
    return look;
}

std::array<std::array<uint8_t, 3>, 16> menuColours() {
    std::array<std::array<uint8_t, 3>, 16> dac;
    for (int i = 0; i < 16; ++i)
        dac[i] = {data::MenuPalette[3 * i], data::MenuPalette[3 * i + 1],
                  data::MenuPalette[3 * i + 2]};
    return dac;
}

TEST(Menu, AtStartRowSixIsHighlightedOverTheBackgroundInFullColour) {
    Program program;
    MenuLook look;
    bool checked = false;
    uint64_t fadeRetraces = 0;
    program.host.whenKeyWanted = [&](platform::Machine& m) {
        if (program.host.keysWanted == 1) fadeRetraces = program.host.retraces;
        if (program.host.keysWanted != 2) return;
        fadeRetraces = program.host.retraces - fadeRetraces;
        look = lookAtMenu(m);
        expectHighlightOn(m.vga(), 6);
        expectBackgroundShown(m.vga());
        for (int p = 0; p < 4; ++p)
            for (int row : {477, 478, 479})
                EXPECT_EQ(fixture::planeRow(m.vga(), p, row), std::vector<uint8_t>(80, 0))
                    << "plane " << p << " row " << row << " keeps colour 0 of the mode set";
        checked = true;
    };
    program.host.type({test::key::Enter, test::key::Esc});
    EXPECT_EQ(program.runFromEntry(), 0);
    ASSERT_TRUE(checked);
    EXPECT_EQ(look.selection, 6);
    EXPECT_TRUE(look.planar16);
    EXPECT_EQ(look.dac, menuColours());
    EXPECT_EQ(fadeRetraces, 39u + 1) << "the fade-in, then the loop's own retrace wait";
}

// The row the menu opens on is the data set's, whatever report it is.
TEST(Menu, OpensOnTheRowItsDataSetNames) {
    dataset::DataSet set = dataset::builtinDataSet();
    set.startRow = 11;
    dataset::installDataSet(set);
    Program program;
    bool checked = false;
    program.host.whenKeyWanted = [&](platform::Machine& m) {
        if (program.host.keysWanted != 2) return;
        expectHighlightOn(m.vga(), 11);
        checked = true;
    };
    program.host.type({test::key::Enter, test::key::Esc});
    EXPECT_EQ(program.runFromEntry(), 0);
    dataset::installBuiltinDataSet();
    EXPECT_TRUE(checked);
    EXPECT_EQ(data::MenuStartRow, 6) << "the built-in set opens on its seventh row";
}

struct MoveCase {
    const char* name;
    uint16_t from;
    uint8_t scan;
    uint16_t to;
    size_t mapMaskWrites; // 41 per row redrawn
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

class MoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTest, MovesOneRowAndRedrawsOnlyTheTwoRowsConcerned) {
    const MoveCase& c = GetParam();
    Program program;
    std::vector<platform::PortAccess> log;
    uint16_t after = 0;
    program.run([&] {
        prepareMenuScreen();
        menuSelection = c.from;
        for (int row = 0; row < 25; ++row)
            drawMenuRow(row, row == c.from);
        platform::current().vga().setPortLog(&log);
        moveMenuSelection(c.scan);
        platform::current().vga().setPortLog(nullptr);
        after = menuSelection;
    });
    EXPECT_EQ(after, c.to);
    EXPECT_EQ(log.size(), 2 * c.mapMaskWrites) << "one 16-bit Map Mask write per character";
    expectHighlightOn(program.vga(), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTest,
    ::testing::Values(MoveCase{"DownFromSix", 6, bios::scan::Down, 7, 82},
                      MoveCase{"UpFromSix", 6, bios::scan::Up, 5, 82},
                      MoveCase{"UpOnRowZero", 0, bios::scan::Up, 0, 0},
                      MoveCase{"DownOnRowTwentyFour", 24, bios::scan::Down, 24, 0},
                      MoveCase{"DownOntoTheLastRow", 23, bios::scan::Down, 24, 82}),
    test::caseName);

TEST(Menu, BlankRowHighlightsAsAFullBarAndEnterOnItDoesNothing) {
    Program program;
    bool checked = false;
    uint64_t retracesAtEnter = 0, retracesAfter = 0;
    MenuLook after;
    program.host.whenKeyWanted = [&](platform::Machine& m) {
        const int wanted = program.host.keysWanted; // 1 prompt, 2 Up, 3 Enter, 4 Esc
        if (wanted == 3) {
            for (int j = 0; j < 41; ++j)
                for (int r = 0; r < 13; ++r)
                    ASSERT_EQ(
                        m.vga().planeByte(2, static_cast<uint16_t>(3922 + 1040 * 5 + j + 80 * r)),
                        0xFF);
            retracesAtEnter = program.host.retraces;
            checked = true;
        }
        if (wanted == 4) {
            retracesAfter = program.host.retraces;
            after = lookAtMenu(m);
        }
    };
    program.host.type({test::key::Enter, test::key::Up, test::key::Enter, test::key::Esc});
    EXPECT_EQ(program.runFromEntry(), 0);
    ASSERT_TRUE(checked);
    EXPECT_EQ(retracesAfter - retracesAtEnter, 1u) << "only the loop's retrace wait: no fade";
    EXPECT_EQ(after.selection, 5);
    EXPECT_TRUE(after.planar16);
    EXPECT_EQ(after.dac, menuColours());
}

TEST(Menu, KeysTypedDuringTheFadeInAreDropped) {
    Program program;
    bool typed = false;
    uint16_t textChosen = 0xFFFF;
    program.host.everyRetrace = [&](platform::Machine& m, uint64_t) {
        // The first retrace after the prompt is the first pass of the fade-in.
        if (program.host.keysWanted == 1 && !typed) typed = m.pressKey(bios::scan::Down, 0);
    };
    program.host.whenKeyWanted = [&](platform::Machine&) {
        if (program.host.keysWanted == 3) textChosen = textStartOffset; // in the reader
    };
    program.host.type({test::key::Enter, test::key::Enter, test::key::Esc, test::key::Esc});
    EXPECT_EQ(program.runFromEntry(), 0);
    ASSERT_TRUE(typed);
    EXPECT_EQ(textChosen, data::MenuActionTable[data::MenuStartRow].value)
        << "Enter opened the row under the first selection: the Down was dropped";
}

// Photo files for the slide-show rows the menu tests open.
void writePhotos(const ScratchDirectory& dir) {
    test::writeFile(dir / "report.vlt", test::photoFile(73));
}

struct ExcursionCase {
    const char* name;
    std::vector<uint16_t> keys; // from the prompt to the key that comes back to the menu
    int row;
    bool bannerRowsRemain; // after a text, rows 477 and 478 keep the banner's rows 142, 143
    friend void PrintTo(const ExcursionCase& c, std::ostream* os) { *os << c.name; }
};

class ExcursionTest : public ::testing::TestWithParam<ExcursionCase> {};

TEST_P(ExcursionTest, TheMenuComesBackAfreshWithTheSameRowHighlighted) {
    const ExcursionCase& c = GetParam();
    ScratchDirectory dir;
    writePhotos(dir);
    Program program(dir.path());
    const int backAt = static_cast<int>(c.keys.size()) + 1;
    bool checked = false;
    MenuLook look;
    program.host.whenKeyWanted = [&](platform::Machine& m) {
        if (program.host.keysWanted != backAt) return;
        checked = true;
        look = lookAtMenu(m);
        expectHighlightOn(m.vga(), c.row);
        expectBackgroundShown(m.vga());
        for (int p = 0; p < 4; ++p) {
            const uint8_t* banner = &data::TextBanner[p * data::BannerPlaneSize];
            const std::vector<uint8_t> zero(80, 0);
            const std::vector<uint8_t> row142(banner + 142 * 80, banner + 143 * 80);
            const std::vector<uint8_t> row143(banner + 143 * 80, banner + 144 * 80);
            EXPECT_EQ(fixture::planeRow(m.vga(), p, 477), c.bannerRowsRemain ? row142 : zero);
            EXPECT_EQ(fixture::planeRow(m.vga(), p, 478), c.bannerRowsRemain ? row143 : zero);
            EXPECT_EQ(fixture::planeRow(m.vga(), p, 479), zero);
        }
    };
    for (uint16_t key : c.keys)
        program.host.type(key);
    program.host.type(test::key::Esc);
    EXPECT_EQ(program.runFromEntry(), 0);
    ASSERT_TRUE(checked);
    EXPECT_EQ(look.selection, c.row);
    EXPECT_TRUE(look.planar16);
    EXPECT_EQ(look.dac, menuColours());
}

using test::key::Down;
using test::key::Enter;
using test::key::Esc;
using test::key::Up;
INSTANTIATE_TEST_SUITE_P(
    Excursions, ExcursionTest,
    ::testing::Values(
        ExcursionCase{"TextOnRowSeven", {Enter, Down, Enter, Esc}, 7, true},
        ExcursionCase{"SlideShowOnRowZero", {Enter, Up, Up, Up, Up, Up, Up, Enter, Esc}, 0, false},
        ExcursionCase{"SlideShowOnRowTwentyFour",
                      {Enter, Down, Down, Down, Down, Down, Down, Down, Down,  Down, Down,
                       Down,  Down, Down, Down, Down, Down, Down, Down, Enter, Esc},
                      24,
                      false}),
    test::caseName);

TEST(Menu, EveryRowDoesWhatItsActionSays) {
    // Row by row: the list a slide show gets, or the text offset, or nothing,
    // as the row's action in the data set says (the documented values test
    // holds the actions themselves).
    ScratchDirectory dir;
    writePhotos(dir);
    for (int row = 0; row < data::MenuRows; ++row) {
        SCOPED_TRACE(row);
        const data::MenuAction& action = data::MenuActionTable[row];
        Program program(dir.path());
        std::vector<uint16_t> keys{Enter};
        for (int i = data::MenuStartRow; i < row; ++i)
            keys.push_back(Down);
        for (int i = data::MenuStartRow; i > row; --i)
            keys.push_back(Up);
        keys.push_back(Enter);
        const int opened = static_cast<int>(keys.size()) + 1;
        bool inPhotoScreen = false;
        const uint8_t* list = nullptr;
        uint16_t text = 0xFFFF;
        bool backInMenu = false;
        program.host.whenKeyWanted = [&](platform::Machine& m) {
            if (program.host.keysWanted != opened) return;
            inPhotoScreen = m.vga().geometry().layout == platform::ScreenLayout::Unchained256;
            list = currentList;
            text = textStartOffset;
            backInMenu = menuSelection == row && lookOfRow(m.vga(), row) == RowLook::Highlighted;
        };
        for (uint16_t key : keys)
            program.host.type(key);
        program.host.type({Esc, Esc});
        EXPECT_EQ(program.runFromEntry(), 0);
        switch (action.kind) {
        case data::RowKind::SlideShow:
            EXPECT_TRUE(inPhotoScreen);
            EXPECT_EQ(list, &data::PhotoLists[action.value]);
            break;
        case data::RowKind::Text:
            EXPECT_EQ(text, action.value);
            break;
        case data::RowKind::Nothing:
            EXPECT_TRUE(backInMenu) << "the next key is read in the menu";
            break;
        }
    }
}

// Every pass of the menu reads its keys at the same depth of the stack: coming
// back from an excursion enters the menu loop anew, it does not call it again.
TEST(Menu, TenThousandExcursionsLeaveTheStackAsItWas) {
    ScratchDirectory dir;
    writePhotos(dir);
    Program program(dir.path());
    program.host.maxFrames = 0;
    std::set<const void*> menuFrames;
    int menuReads = 0;
    bool inMenu = false;
    program.host.whenKeyWanted = [&](platform::Machine& m) {
        // The menu reads with INT 16h 00h in mode 12h with its colours up;
        // the text reader reads with the banner's palette, the slide show
        // in the photo screen.
        inMenu = m.vga().geometry().layout == platform::ScreenLayout::Planar16 &&
                 m.vga().dacEntry(4) == menuColours()[4];
        if (!inMenu) return;
        ++menuReads;
        menuFrames.insert(__builtin_frame_address(0));
    };
    constexpr int Excursions = 10'000;
    program.host.type(Enter); // no music
    for (int i = 0; i < Excursions; ++i) {
        if (i % 500 == 499) {
            // Now and then a slide show on row 13 (two photos), back on row 6.
            for (int k = 0; k < 7; ++k)
                program.host.type(Down);
            program.host.type({Enter, Esc});
            for (int k = 0; k < 7; ++k)
                program.host.type(Up);
        } else {
            program.host.type({Enter, Esc}); // the credits text and back
        }
    }
    program.host.type(Esc);
    EXPECT_EQ(program.runFromEntry(), 0);
    EXPECT_FALSE(program.host.scriptUsedUp);
    EXPECT_GT(menuReads, Excursions);
    EXPECT_EQ(menuFrames.size(), 1u)
        << "the menu read its keys at " << menuFrames.size() << " different stack depths";
}

} // namespace
