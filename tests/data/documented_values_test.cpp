// The fixed numbers of the sample report, stated here once as the program's
// documentation gives them and compared with the data set the program runs
// on: the two palettes, the photo screen's CRT Controller table, and every
// menu row with its label and what Enter opens (a photo list's photos in
// order, or a text's offset). The other tests compare the program's output
// with these same arrays, so only here does a slip in a table show.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dataset/data.h"
#include "dataset/tables.h"

namespace {

struct Colour {
    int red, green, blue;
};

void expectPalette(const uint8_t* palette, const Colour (&documented)[16]) {
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE("entry " + std::to_string(n));
        EXPECT_EQ(palette[3 * n + 0], documented[n].red);
        EXPECT_EQ(palette[3 * n + 1], documented[n].green);
        EXPECT_EQ(palette[3 * n + 2], documented[n].blue);
    }
}

TEST(DocumentedValues, MenuPalette) {
    const Colour documented[16] = {
        {12, 12, 18}, {19, 13, 16}, {17, 13, 15}, {19, 13, 16}, {22, 38, 38}, {28, 36, 36},
        {27, 35, 35}, {29, 37, 37}, {16, 16, 24}, {18, 18, 27}, {20, 20, 20}, {24, 24, 24},
        {25, 25, 25}, {38, 38, 38}, {12, 12, 18}, {14, 14, 21},
    };
    expectPalette(data::MenuPalette, documented);
}

TEST(DocumentedValues, TextPalette) {
    const Colour documented[16] = {
        {12, 12, 18}, {14, 14, 21}, {16, 16, 24}, {18, 18, 27}, {52, 52, 52}, {31, 31, 46},
        {12, 16, 19}, {0, 0, 0},    {22, 38, 38}, {49, 42, 45}, {48, 41, 28}, {44, 37, 26},
        {39, 34, 23}, {35, 30, 21}, {25, 43, 43}, {0, 0, 0},
    };
    expectPalette(data::TextPalette, documented);
}

TEST(DocumentedValues, PhotoScreenCrtcTable) {
    struct Pair {
        int index, value;
        const char* reg;
    };
    const Pair documented[10] = {
        {0x06, 0x0D, "Vertical Total"},        {0x07, 0x3E, "Overflow"},
        {0x09, 0x41, "Maximum Scan Line"},     {0x10, 0xEA, "Vertical Retrace Start"},
        {0x11, 0xAC, "Vertical Retrace End"},  {0x12, 0xDF, "Vertical Display End"},
        {0x14, 0x00, "Underline Location"},    {0x15, 0xE7, "Start Vertical Blanking"},
        {0x16, 0x06, "End Vertical Blanking"}, {0x17, 0xE3, "CRTC Mode Control"},
    };
    ASSERT_EQ(sizeof data::PhotoCrtcTable, 20u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(documented[i].reg);
        EXPECT_EQ(data::PhotoCrtcTable[2 * i], documented[i].index);
        EXPECT_EQ(data::PhotoCrtcTable[2 * i + 1], documented[i].value);
    }
}

// A menu row: its label (leading spaces, then the text, padded with spaces
// to 41 characters) and what Enter opens.
struct Row {
    int leading;
    const char* text; // nullptr: a blank row, which opens nothing
    std::vector<int> photos;
    int textOffset = -1;
};

const std::vector<Row>& documentedRows() {
    static const std::vector<Row> rows = {
        {10, "VORN / QUARTINE 1995", {28, 29, 30, 38}},
        {8, "Demo  Competition Winners", {69, 70, 71, 72}},
        {8, "Music Competition Winners", {57, 58, 59, 60}},
        {8, "Intro Competition Winners", {65, 66, 67, 68}},
        {7, "Graphics Competition Winners", {62, 63, 64, 62}},
        {0, nullptr, {}},
        {0, "Texts:    Credits", {}, 4886},
        {0, "Texts:    VORN Results", {}, 0},
        {0, "Texts:    General Blather", {}, 5703},
        {0, "Texts:    Greets and Thanks", {}, 976},
        {0, "Texts:    About This Video-Vellorum", {}, 2987},
        {0, nullptr, {}},
        {0, "Pictures:    Doom Arcade", {25, 43, 24, 37, 42}},
        {0, "Pictures:    Amiga Shots", {26, 27}},
        {0, "Pictures:    Jurassic Dump", {45, 44, 46, 47, 48, 49}},
        {0, "Pictures:    Faces of Vorn", {5, 53, 54, 55, 61, 18, 52}},
        {0, "Pictures:    Work-Stations", {35, 2, 6, 31}},
        {0, "Pictures:    Unknown People", {16, 20, 39}},
        {0, "Pictures:    Chalk-Board Art", {36, 10, 7, 19}},
        {0, "Pictures:    Miscellaneous Pictures", {51, 1, 3, 73}},
        {0, nullptr, {}},
        {0, "Classrooms:    RIZU", {33, 34, 40}},
        {0, "Classrooms:    Zezurevuzaz", {41, 17}},
        {0, "Classrooms:    Zidevaz / Ridodivez", {8, 9, 11, 12, 13, 14, 15, 32}},
        {0, "Classrooms:    Marble Orchard Workshop", {4, 21, 22, 56, 23}},
    };
    return rows;
}

// Where the menu letters its labels, and where the art keeps to colours 0..3.
TEST(DocumentedValues, LabelBlock) {
    EXPECT_EQ(data::LabelBlockLeft, 16);
    EXPECT_EQ(data::LabelBlockTop, 49);
    EXPECT_EQ(data::LabelBlockRight, 343);
    EXPECT_EQ(data::LabelBlockBottom, 373);
}

TEST(DocumentedValues, MenuRowsTheirLabelsAndWhatTheyOpen) {
    const std::vector<Row>& rows = documentedRows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(data::MenuRows));
    for (int r = 0; r < data::MenuRows; ++r) {
        const Row& row = rows[static_cast<size_t>(r)];
        SCOPED_TRACE("row " + std::to_string(r));
        std::string label(static_cast<size_t>(row.leading), ' ');
        if (row.text) label += row.text;
        label.resize(data::MenuColumns, ' ');
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(data::MenuLabelTable[r]), data::MenuColumns),
            label);

        const data::MenuAction& action = data::MenuActionTable[r];
        if (!row.photos.empty()) {
            ASSERT_EQ(action.kind, data::RowKind::SlideShow);
            std::vector<int> list;
            for (int at = action.value;
                 at < data::PhotoListCapacity && data::PhotoLists[at] != 0xFF; ++at)
                list.push_back(data::PhotoLists[at]);
            EXPECT_EQ(list, row.photos);
        } else if (row.textOffset >= 0) {
            ASSERT_EQ(action.kind, data::RowKind::Text);
            EXPECT_EQ(action.value, row.textOffset);
        } else {
            EXPECT_EQ(action.kind, data::RowKind::Nothing);
        }
    }
}

TEST(DocumentedValues, PhotoListsLieInMenuOrderOneBehindTheOther) {
    // The seventeen lists, each ending in 0xFF, in the order of their rows,
    // and nothing but zero behind the last.
    std::vector<int> documented;
    for (const Row& row : documentedRows()) {
        if (row.photos.empty()) continue;
        documented.insert(documented.end(), row.photos.begin(), row.photos.end());
        documented.push_back(0xFF);
    }
    ASSERT_LE(documented.size(), static_cast<size_t>(data::PhotoListCapacity));
    const std::vector<int> stored(data::PhotoLists, data::PhotoLists + documented.size());
    EXPECT_EQ(stored, documented);
    for (int at = static_cast<int>(documented.size()); at < data::PhotoListCapacity; ++at)
        ASSERT_EQ(data::PhotoLists[at], 0) << "at " << at;
}

} // namespace
