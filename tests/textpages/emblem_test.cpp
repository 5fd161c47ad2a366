// The wireframe emblem: projection arithmetic, the line walk with its
// clipping, and the rotation state that lives for the whole run.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/bios.h"
#include "platform/vga.h"
#include "shell/shell.h"
#include "support/test_host.h"
#include "textpages/textpages.h"

namespace {

using Cell = std::pair<int, int>; // (column, row)

struct EmblemFixture : ::testing::Test {
    test::TestHost host;
    platform::Machine machine{host};

    // Runs `body` on the mode 12h screen with Map Mask 06h, as the emblem draws.
    void run(std::function<void()> body) {
        test::runProgram(
            machine,
            [&] {
                bios::setVideoMode(0x12);
                vga::outw(0x3C4, 0x0602);
                body();
            },
            loadProgram);
    }

    // The cells set in plane 1, checking that plane 2 agrees and planes 0
    // and 3 stay untouched.
    std::set<Cell> cellsSet() {
        std::set<Cell> cells;
        const platform::Vga& vga = machine.vga();
        for (uint32_t offset = 0; offset < 0x10000; ++offset) {
            const uint8_t b = vga.planeByte(1, static_cast<uint16_t>(offset));
            EXPECT_EQ(b, vga.planeByte(2, static_cast<uint16_t>(offset))) << offset;
            EXPECT_EQ(vga.planeByte(0, static_cast<uint16_t>(offset)), 0) << offset;
            EXPECT_EQ(vga.planeByte(3, static_cast<uint16_t>(offset)), 0) << offset;
            if (b == 0) continue;
            EXPECT_EQ(b, 0xFF);
            cells.insert({static_cast<int>(offset % 80), static_cast<int>(offset / 80)});
        }
        return cells;
    }
};

// The cells of a frame drawn fresh at angle `a`, worked out from the
// projected points with the line walk, on a machine of its own.
std::set<Cell> expectedFigure(uint8_t a) {
    static constexpr int Edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                         {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
    EmblemPoint points[8];
    projectEmblem(a, a, a, points);
    test::TestHost host;
    platform::Machine machine(host);
    std::set<Cell> cells;
    test::runProgram(machine, [&] {
        bios::setVideoMode(0x12);
        vga::outw(0x3C4, 0x0602);
        for (const auto& e : Edges)
            drawEmblemLine(points[e[0]].column, points[e[0]].row, points[e[1]].column,
                           points[e[1]].row, 0xFF);
    });
    for (uint32_t offset = 0; offset < 16000; ++offset)
        if (machine.vga().planeByte(1, static_cast<uint16_t>(offset)))
            cells.insert({static_cast<int>(offset % 80), static_cast<int>(offset / 80)});
    return cells;
}

TEST(EmblemProjection, FaceOnAtAngleZero) {
    // Face z = -25 is nearer (D = 162) and so larger than face z = 25 (D = 186);
    // vertex 1 lands 17 rows above the centre but vertex 0 only 16 below,
    // since the shift floors and the division truncates.
    const EmblemPoint expected[8] = {{55, 150}, {55, 117}, {22, 117}, {22, 150},
                                     {57, 152}, {57, 115}, {20, 115}, {20, 152}};
    EmblemPoint points[8];
    projectEmblem(0, 0, 0, points);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(points[i].column, expected[i].column) << "vertex " << i;
        EXPECT_EQ(points[i].row, expected[i].row) << "vertex " << i;
    }
}

TEST(EmblemProjection, StaysInsideItsBoxAtEveryAngle) {
    for (int a = 0; a < 256; ++a) {
        EmblemPoint points[8];
        projectEmblem(static_cast<uint8_t>(a), static_cast<uint8_t>(a), static_cast<uint8_t>(a),
                      points);
        for (const EmblemPoint& p : points) {
            EXPECT_GE(p.column, 7);
            EXPECT_LE(p.column, 71);
            EXPECT_GE(p.row, 102);
            EXPECT_LE(p.row, 166);
        }
    }
}

struct LineCase {
    int x1, y1, x2, y2;
    std::set<Cell> cells;
};

TEST_F(EmblemFixture, LineWalk) {
    const std::vector<LineCase> cases = {
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}}, // x-major
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}}}, // y-major
        {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},         // a tie walks y-major
        {10, 20, 10, 20, {{10, 20}}},                                   // one cell
        {5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 1}, {0, 0}}}, // walked backwards
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        machine.vga().reset();
        run([&] {
            drawEmblemLine(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                           static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2), 0xFF);
        });
        EXPECT_EQ(cellsSet(), c.cells);
    }
}

TEST_F(EmblemFixture, LineLeavingTheWindowIsClippedAndErasedTheSameWay) {
    // Unclipped, the cells left of column 0 would land at the end of the row
    // above, those right of column 79 at the start of the row below, and
    // those below row 199 outside the window.
    struct Case {
        int x1, y1, x2, y2;
        size_t inside;
        int minRow, maxRow;
    };
    const Case cases[] = {
        {-4, 100, 84, 104, 80, 100, 104}, // leaves at both sides: one cell per column
        {40, 195, 44, 210, 5, 195, 199},  // leaves at the bottom: rows 195..199
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        machine.vga().reset();
        std::set<Cell> drawn, erased;
        run([&] {
            drawEmblemLine(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                           static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2), 0xFF);
            drawn = cellsSet();
            drawEmblemLine(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                           static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2), 0x00);
            erased = cellsSet();
        });
        EXPECT_EQ(drawn.size(), c.inside);
        std::set<int> columns;
        for (const Cell& cell : drawn) {
            EXPECT_GE(cell.second, c.minRow);
            EXPECT_LE(cell.second, c.maxRow);
            columns.insert(cell.first);
        }
        if (c.inside == 80) {
            EXPECT_EQ(columns.size(), 80u);
        }
        EXPECT_TRUE(erased.empty());
    }
}

TEST_F(EmblemFixture, FramesRepeatEvery256AndEraseTheLastOne) {
    std::set<Cell> first, again;
    run([&] {
        animateEmblemFrame();
        first = cellsSet();
        for (int i = 0; i < 256; ++i)
            animateEmblemFrame();
        again = cellsSet();
    });
    EXPECT_EQ(first, expectedFigure(0));
    EXPECT_EQ(again, first); // frame 256 shows the figure of frame 0, nothing else remains
    EXPECT_EQ(machine.vga().sequencer(2), 0x06);
}

TEST_F(EmblemFixture, RotationGoesOnAcrossVisits) {
    std::set<Cell> secondVisit;
    run([&] {
        for (int i = 0; i < 40; ++i)
            animateEmblemFrame(); // a first visit, angles 0..39
        vga::outw(0x3C4, 0x0F02);
        vga::fillBytes(0, 0, 38400); // the menu clears the screen between visits
        animateEmblemFrame();
        secondVisit = cellsSet();
    });
    EXPECT_EQ(secondVisit, expectedFigure(40));
}

} // namespace
