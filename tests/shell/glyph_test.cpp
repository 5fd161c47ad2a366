// Glyph cells are stored whole into the selected plane: the cell is
// replaced, the other planes keep their bits.
#include "program_fixture.h"

#include <array>

#include "dataset/data.h"
#include "platform/bios.h"
#include "platform/vga.h"

namespace {

using fixture::Program;
using Cell = std::array<uint8_t, 13>;

constexpr uint16_t CellOffset = 3922 + 1040 * 3 + 7;
constexpr int Space = 0;
constexpr int LetterA = 'A' - 32;

Cell cellOf(const platform::Vga& vga, int plane) {
    Cell cell;
    for (int r = 0; r < 13; ++r)
        cell[r] = vga.planeByte(plane, CellOffset + 80 * r);
    return cell;
}

Cell glyphOf(int index, bool inverted) {
    Cell cell;
    for (int r = 0; r < 13; ++r)
        cell[r] = static_cast<uint8_t>(data::GlyphFont[13 * index + r] ^ (inverted ? 0xFF : 0));
    return cell;
}

using Draw = void (*)(int, uint16_t);

// Draws into plane 2 over a screen whose planes all hold a pattern, and
// returns the cell in every plane afterwards.
std::array<Cell, 4> drawOverPattern(std::initializer_list<std::pair<Draw, int>> draws) {
    Program program;
    std::array<Cell, 4> cells{};
    program.run([&] {
        bios::setVideoMode(0x12);
        vga::outw(0x3C4, 0x0F02);
        vga::fillBytes(0, 0xA5, 38400);
        vga::outw(0x3C4, 0x0402);
        for (const auto& [draw, glyph] : draws)
            draw(glyph, CellOffset);
        for (int p = 0; p < 4; ++p)
            cells[p] = cellOf(platform::current().vga(), p);
    });
    return cells;
}

TEST(Glyph, SpaceClearsTheCellAndInvertedSpaceSetsIt) {
    EXPECT_EQ(drawOverPattern({{drawGlyph, Space}})[2], Cell{});
    Cell full;
    full.fill(0xFF);
    EXPECT_EQ(drawOverPattern({{drawGlyphInverted, Space}})[2], full);
}

TEST(Glyph, OtherPlanesKeepTheirBits) {
    Cell pattern;
    pattern.fill(0xA5);
    const std::array<Cell, 4> cells = drawOverPattern({{drawGlyphInverted, LetterA}});
    EXPECT_EQ(cells[0], pattern);
    EXPECT_EQ(cells[1], pattern);
    EXPECT_EQ(cells[3], pattern);
    EXPECT_EQ(cells[2], glyphOf(LetterA, true));
}

TEST(Glyph, TwiceIsOnceAndNormalAfterInvertedRestores) {
    const Cell once = drawOverPattern({{drawGlyph, LetterA}})[2];
    EXPECT_EQ(once, glyphOf(LetterA, false));
    EXPECT_NE(once, Cell{}) << "the font's A has ink";
    EXPECT_EQ(drawOverPattern({{drawGlyph, LetterA}, {drawGlyph, LetterA}})[2], once);
    EXPECT_EQ(drawOverPattern({{drawGlyphInverted, LetterA}, {drawGlyph, LetterA}})[2], once);
    EXPECT_EQ(drawOverPattern({{drawGlyphInverted, LetterA}, {drawGlyphInverted, LetterA}})[2],
              glyphOf(LetterA, true));
}

} // namespace
