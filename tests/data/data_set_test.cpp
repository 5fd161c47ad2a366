// The built data set as the program reaches it: pieces found by offset
// inside their blocks, sentinels where the readers stop, and the tables the
// emblem computes with.
#include "dataset/builtin.h"
#include "dataset/data.h"
#include "dataset/tables.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(DataSet, TextsStartWhereTheMenuOpensThemAndEndInLineEndAndZero) {
    // The menu row that opens each text, and the text's length; the row's
    // action gives the offset the reader starts at.
    const struct {
        const char* file;
        int row, bytes;
    } texts[] = {{"texts/results.txt", 7, 976},
                 {"texts/greetings.txt", 9, 2011},
                 {"texts/about.txt", 10, 1899},
                 {"texts/credits.txt", 6, 817},
                 {"texts/report.txt", 8, 6080}};
    int end = 0;
    for (const auto& t : texts) {
        SCOPED_TRACE(t.file);
        ASSERT_EQ(data::MenuActionTable[t.row].kind, data::RowKind::Text);
        const int offset = data::MenuActionTable[t.row].value;
        EXPECT_EQ(offset, end) << "the texts lie back to back";
        end = offset + t.bytes;
        const uint8_t* text = data::TextPageBlock + offset;
        EXPECT_EQ(std::count(text, text + t.bytes, 0x00), 1) << "a zero byte inside the text";
        EXPECT_EQ(text[t.bytes - 2], 0xFF);
        EXPECT_EQ(text[t.bytes - 1], 0x00);
        for (int i = 0; i < t.bytes - 1; ++i)
            ASSERT_TRUE(text[i] == 0xFF || (text[i] >= 32 && text[i] <= 122) || text[i] == 126)
                << "byte " << int(text[i]) << " at " << i;
    }
    EXPECT_TRUE(std::all_of(data::TextPageBlock + end,
                            data::TextPageBlock + data::TextPageBlockSize,
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(end, 11783);
    const uint8_t* about = data::TextPageBlock + data::MenuActionTable[10].value;
    EXPECT_EQ(std::count(about, about + 1899, 126), 1) << "one ~ in the about text";
}

TEST(DataSet, CaptionBlockPiecesSitAtTheirOffsets) {
    const uint8_t* block = data::CaptionBlockImage;
    for (int i = 0; i < data::CaptionCount * data::CaptionEntrySize; ++i)
        ASSERT_TRUE(block[i] >= 32 && block[i] <= 122) << "caption byte " << i;
    auto stripColours = [](const uint8_t* from, int count) {
        return std::all_of(from, from + count, [](uint8_t c) { return c >= 1 && c <= 13; });
    };
    EXPECT_TRUE(stripColours(block + data::BottomStripOffset, 3200));
    EXPECT_TRUE(stripColours(block + data::CaptionBackgroundOffset, 9600));
    // The work buffer and the 4 scratch bytes behind it start out zero.
    EXPECT_TRUE(std::all_of(block + data::CaptionWorkBufferOffset, block + data::CaptionBlockSize,
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(data::CaptionWorkBufferOffset + 9600 + 4, data::CaptionBlockSize);
}

TEST(DataSet, MenuLabelsHaveBlankRowsBetweenTheGroups) {
    for (int row = 0; row < data::MenuRows; ++row) {
        const std::string text(data::MenuLabelTable[row], data::MenuLabelTable[row] + 41);
        const bool blank = text == std::string(41, ' ');
        EXPECT_EQ(blank, row == 5 || row == 11 || row == 20) << "row " << row << ": " << text;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data::MenuLabelTable[6]), 17),
              "Texts:    Credits");
}

TEST(DataSet, MenuBackgroundKeepsItsHiddenRowsAndTheLabelPlaneClear) {
    for (int plane = 0; plane < 4; ++plane) {
        const uint8_t* p = data::MenuBackground[plane];
        EXPECT_TRUE(std::all_of(p + 477 * 80, p + 479 * 80, [](uint8_t b) { return b == 0; }));
    }
    // Plane 2 is where the labels are written: clear in the whole label block.
    for (int y = data::LabelBlockTop; y <= data::LabelBlockBottom; ++y)
        for (int x = data::LabelBlockLeft / 8; x <= data::LabelBlockRight / 8; ++x)
            ASSERT_EQ(data::MenuBackground[2][80 * y + x], 0) << "byte " << x << " of row " << y;
}

TEST(DataSet, ConsoleTextsEndInDollarAndHoldNoOtherOne) {
    const struct {
        const char* file;
        const uint8_t* text;
        int size;
    } texts[] = {{"console/start_banner.txt", data::StartBannerText, 215},
                 {"console/exit_screen.txt", data::ExitScreenText, 734},
                 {nullptr, data::NotEnoughMemoryText, 23},
                 {nullptr, data::FileNotFoundText, 28}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.file ? t.file : "built in");
        EXPECT_EQ(std::find(t.text, t.text + t.size, '$') - t.text, t.size - 1);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data::NotEnoughMemoryText), 23),
              "    Not enough memory!$");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data::FileNotFoundText), 28),
              "    File or path not found!$");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data::StartBannerText) + 147, 68),
              "Enter Gravis Ultrasound Base Port, or [ENTER] for no music. [2x0h]:$");
}

// The slide show reads a list up to its 0xFF: the last list, before the
// zeros behind it, must have one too.
TEST(DataSet, PhotoListsEndInTheirSentinel) {
    const uint8_t* lists = data::PhotoLists;
    const uint8_t* end = std::find(lists, lists + data::PhotoListCapacity, uint8_t{0});
    ASSERT_NE(end, lists);
    EXPECT_EQ(end[-1], 0xFF);
}

TEST(DataSet, PalettesFadeInTheirStatedNumberOfSteps) {
    // A fade takes one retrace per level of the largest component, plus one.
    EXPECT_EQ(*std::max_element(data::MenuPalette, data::MenuPalette + 48), 38);
    EXPECT_EQ(*std::max_element(data::TextPalette, data::TextPalette + 48), 52);
    for (const int black : {7, 15})
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(data::TextPalette[3 * black + k], 0);
}

TEST(EmblemTables, SineTableIsRoundedSineWithAQuarterTurnRepeated) {
    for (int i = 0; i < 320; ++i)
        ASSERT_EQ(data::EmblemSineTable[i],
                  std::lround(127.0 * std::sin(2.0 * M_PI * (i % 256) / 256.0)))
            << "entry " << i;
}

TEST(EmblemTables, EdgesJoinCubeCornersOneEdgeLengthApart) {
    for (const auto& edge : data::EmblemEdges) {
        const auto& a = data::EmblemVertices[edge[0]];
        const auto& b = data::EmblemVertices[edge[1]];
        const int differing = (a[0] != b[0]) + (a[1] != b[1]) + (a[2] != b[2]);
        EXPECT_EQ(differing, 1) << edge[0] << "-" << edge[1];
    }
}

} // namespace
