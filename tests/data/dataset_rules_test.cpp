// The data set's rules, each shown firing on a source broken in one place, with
// the file and the line it names; and the bytes it makes of valid sources.
#include "dataset/art.h"
#include "dataset/builtin.h"
#include "fixtures.h"
#include "support/case_names.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <variant>

namespace {

using dataset::Report;
using fixtures::SourceTree;

std::vector<dataset::Diagnostic> errorsOf(const Report& report) {
    std::vector<dataset::Diagnostic> errors;
    for (const auto& d : report.diagnostics())
        if (d.isError) errors.push_back(d);
    return errors;
}

std::string listed(const Report& report) {
    std::string out;
    for (const auto& d : report.diagnostics())
        out += d.text() + "\n";
    return out;
}

// Exactly one fault, in `file` at `line`, saying `words`; or none when
// `words` is empty.
void expectFault(const Report& report, const std::string& file, int line,
                 const std::string& words) {
    const auto errors = errorsOf(report);
    if (words.empty()) {
        EXPECT_TRUE(errors.empty()) << listed(report);
        return;
    }
    ASSERT_EQ(errors.size(), 1u) << listed(report);
    EXPECT_EQ(errors[0].file, file);
    EXPECT_EQ(errors[0].line, line);
    EXPECT_NE(errors[0].message.find(words), std::string::npos) << errors[0].text();
}

std::string bytesOf(const dataset::Bytes& bytes, size_t from, size_t count) {
    return std::string(bytes.begin() + static_cast<long>(from),
                       bytes.begin() + static_cast<long>(from + count));
}

// --- Glyph font --------------------------------------------------------

struct GlyphCase {
    const char* name;
    char glyph;
    int row;
    const char* rowText;
    const char* fault; // "" when the drawing is allowed
    friend void PrintTo(const GlyphCase& c, std::ostream* os) { *os << c.name; }
};

class GlyphFontRule : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphFontRule, FiresOnItsRow) {
    const GlyphCase& c = GetParam();
    SourceTree tree;
    auto font = fixtures::FontDrawing::glyphFont();
    font.glyphs[c.glyph][c.row] = c.rowText;
    tree.write("fonts/glyph_font.txt", font.text());
    Report report;
    dataset::packGlyphFont(tree.sources(), report);
    expectFault(report, tree.path("fonts/glyph_font.txt"), font.lineOf(c.glyph, c.row), c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GlyphFontRule,
    testing::Values(GlyphCase{"InkInRowZero", 'A', 0, "...#....", "row 0 must be empty"},
                    GlyphCase{"CapitalBelowBaseline", 'A', 11, "...#....", "below the baseline"},
                    GlyphCase{"TailOfQ", 'Q', 11, ".....#..", ""},
                    GlyphCase{"QDownToRow12", 'Q', 12, ".....#..", "row 12"},
                    GlyphCase{"DescenderOfG", 'g', 12, "..###...", ""},
                    GlyphCase{"DescenderOfY", 'y', 11, "......#.", ""},
                    GlyphCase{"CommaDescends", ',', 11, "..#.....", ""},
                    GlyphCase{"CommaDownToRow12", ',', 12, "..#.....", "row 12"},
                    GlyphCase{"LowerCaseBelowBaseline", 'a', 12, "...#....", "row 12"},
                    GlyphCase{"DigitInRowOne", '7', 1, "..####..", "above row 2"},
                    GlyphCase{"AscenderAtRowTwo", 'l', 2, "..##....", ""},
                    GlyphCase{"DotOfIAboveRowFive", 'i', 3, "...#....", "above row 5"},
                    GlyphCase{"DotOfJAtRowFive", 'j', 5, ".....#..", ""},
                    GlyphCase{"LowerCaseAtRowFour", 'x', 4, ".#...#..", "above row 5"},
                    GlyphCase{"StemOfTAtRowThree", 't', 3, "..#.....", ""},
                    GlyphCase{"StemOfTAtRowTwo", 't', 2, "..#.....", "above row 3"},
                    GlyphCase{"LeftmostColumn", 'M', 4, "#......#", "leftmost column"},
                    GlyphCase{"UnderscoreShort", '_', 12, ".#######", "all 8 columns of row 12"},
                    GlyphCase{"SpaceWithInk", ' ', 6, "....#...", "space glyph must be empty"},
                    GlyphCase{"ForeignCharacter", 'B', 3, "..#x....", "'x' in column 3"},
                    GlyphCase{"ShortRow", 'B', 3, "..#....", "has 7 characters, need 8"}),
    test::caseName);

TEST(GlyphFont, PacksRowsTopFirstWithBitSevenLeftmost) {
    SourceTree tree;
    auto font = fixtures::FontDrawing::glyphFont();
    font.glyphs['H'][2] = ".#....#.";
    font.glyphs['H'][10] = "......##";
    tree.write("fonts/glyph_font.txt", "; comments and blank lines are allowed\n\n" + font.text());
    Report report;
    const auto bytes = dataset::packGlyphFont(tree.sources(), report);
    ASSERT_FALSE(report.hasErrors()) << listed(report);
    ASSERT_EQ(bytes.size(), 91u * 13u);
    const size_t h = 13 * ('H' - 32);
    EXPECT_EQ(bytes[h + 2], 0x42);
    EXPECT_EQ(bytes[h + 5], 0x10);
    EXPECT_EQ(bytes[h + 10], 0x03);
    EXPECT_EQ(bytes[13 * ('_' - 32) + 12], 0xFF);
    EXPECT_EQ(bytes[0], 0); // the space
}

TEST(GlyphFont, StructureFaultsNameTheLine) {
    struct Case {
        const char* what;
        std::function<std::string(const fixtures::FontDrawing&)> source;
        int line;
        const char* fault;
    };
    const auto font = fixtures::FontDrawing::glyphFont();
    const Case cases[] = {
        {"glyphs out of order",
         [](const auto& f) {
             auto text = f.text();
             text.replace(text.find("[B]"), 3, "[C]");
             return text;
         },
         font.lineOf('B', 0) - 1, "where [B] is due"},
        {"a glyph one row short",
         [](const auto& f) {
             auto g = f;
             g.glyphs['K'].pop_back();
             return g.text();
         },
         font.lineOf('L', 0) - 2, "glyph 'K' has 12 rows, need 13"},
        {"the font ends early",
         [](const auto& f) {
             auto g = f;
             g.glyphs.erase('z');
             return g.text();
         },
         0, "ends before glyph 'z'"},
        {"text after the last glyph", [](const auto& f) { return f.text() + "[{]\n"; },
         font.lineOf('z', 13), "after the last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceTree tree;
        tree.write("fonts/glyph_font.txt", c.source(font));
        Report report;
        dataset::packGlyphFont(tree.sources(), report);
        expectFault(report, tree.path("fonts/glyph_font.txt"), c.line, c.fault);
    }
}

TEST(CaptionFont, InkIsColourThirteenAndTheSpaceStaysEmpty) {
    SourceTree tree;
    auto font = fixtures::FontDrawing::captionFont();
    font.glyphs['a'][8] = "######.";
    tree.write("fonts/caption_font.txt", font.text());
    Report report;
    const auto bytes = dataset::packCaptionFont(tree.sources(), report);
    ASSERT_FALSE(report.hasErrors()) << listed(report);
    const size_t a = 63 * ('a' - 32);
    EXPECT_EQ(bytes[a + 5 * 7 + 3], 13);
    EXPECT_EQ(bytes[a + 8 * 7 + 0], 13);
    EXPECT_EQ(bytes[a + 8 * 7 + 6], 0);
    for (const uint8_t b : bytes)
        ASSERT_TRUE(b == 0 || b == 13);

    font.glyphs[' '][4] = "...#...";
    tree.write("fonts/caption_font.txt", font.text());
    Report broken;
    dataset::packCaptionFont(tree.sources(), broken);
    expectFault(broken, tree.path("fonts/caption_font.txt"), font.lineOf(' ', 4),
                "space glyph must be empty");
}

// --- Pictures ------------------------------------------------------------

struct PictureCase {
    const char* name;
    const char* file;
    int width, height;
    uint8_t fill;
    int x, y;
    uint8_t colour;
    const char* fault;
    friend void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }
};

class PictureRule : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureRule, NamesThePixel) {
    const PictureCase& c = GetParam();
    SourceTree tree;
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height, c.fill);
    if (c.height == 479) // rows 477 and 478 of the menu background are black
        std::fill(pixels.begin() + 477 * 640, pixels.end(), 0);
    pixels[static_cast<size_t>(c.y) * c.width + c.x] = c.colour;
    std::filesystem::create_directories(tree.dir() / "art");
    fixtures::writePng(tree.path(std::string("art/") + c.file), c.width, c.height, pixels);
    Report report;
    const std::string name = c.file;
    if (name == "menu_background.png") dataset::packMenuBackground(tree.sources(), report);
    if (name == "text_banner.png") dataset::packTextBanner(tree.sources(), report);
    if (name == "bottom_strip.png") dataset::packBottomStrip(tree.sources(), report);
    if (name == "caption_background.png") dataset::packCaptionBackground(tree.sources(), report);
    const std::string where =
        "pixel (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") has colour ";
    expectFault(report, tree.path(std::string("art/") + c.file), 0,
                *c.fault ? where + c.fault : "");
}

INSTANTIATE_TEST_SUITE_P(
    Colours, PictureRule,
    testing::Values(
        PictureCase{"MenuLabelColour", "menu_background.png", 640, 479, 0, 600, 20, 5, "5; "},
        PictureCase{"MenuBrightInLabelBlock", "menu_background.png", 640, 479, 0, 343, 373, 8,
                    "8; inside the label block"},
        PictureCase{"MenuBrightBesideLabelBlock", "menu_background.png", 640, 479, 0, 344, 373, 8,
                    ""},
        PictureCase{"MenuHiddenRowNotBlack", "menu_background.png", 640, 479, 0, 10, 478, 1,
                    "1; rows 477 and 478"},
        PictureCase{"BannerTextColour", "text_banner.png", 640, 145, 2, 0, 144, 8, "8; "},
        PictureCase{"BannerGold", "text_banner.png", 640, 145, 2, 5, 5, 13, ""},
        PictureCase{"StripBlack", "bottom_strip.png", 320, 10, 4, 319, 9, 0, "0; "},
        PictureCase{"BackdropPhotoColour", "caption_background.png", 320, 30, 4, 0, 0, 14, "14; "}),
    test::caseName);

TEST(Pictures, PlanesHoldOneBitOfTheColourEach) {
    SourceTree tree;
    std::vector<uint8_t> pixels(640 * 145, 0);
    pixels[0] = 9;                // planes 0 and 3, leftmost bit of byte 0
    pixels[640 + 9] = 2;          // plane 1, row 1, byte 81, second bit
    pixels[144 * 640 + 639] = 13; // planes 0, 2, 3, last byte of each plane
    std::filesystem::create_directories(tree.dir() / "art");
    for (const int depth : {8, 4}) {
        SCOPED_TRACE(depth);
        fixtures::writePng(tree.path("art/text_banner.png"), 640, 145, pixels, depth);
        Report report;
        const auto planes = dataset::packTextBanner(tree.sources(), report);
        ASSERT_FALSE(report.hasErrors()) << listed(report);
        ASSERT_EQ(planes.size(), 4u * 11600u);
        dataset::Bytes expected(4 * 11600, 0);
        expected[0] = 0x80;
        expected[3 * 11600] = 0x80;
        expected[11600 + 81] = 0x40;
        for (const int k : {0, 2, 3})
            expected[k * 11600 + 11599] = 0x01;
        EXPECT_EQ(planes, expected);
        // The fixture's grey palette is not the one the banner is shown in.
        EXPECT_NE(listed(report).find("warning: its palette differs from the text palette"),
                  std::string::npos)
            << listed(report);
    }
}

TEST(Pictures, ShapeFaultsStopThePicture) {
    SourceTree tree;
    std::filesystem::create_directories(tree.dir() / "art");
    const std::string path = tree.path("art/bottom_strip.png");
    struct Case {
        const char* what;
        int width, height, colourType;
        const char* fault;
    };
    const Case cases[] = {
        {"wrong size", 320, 11, 3, "is 320x11, need 320x10"},
        {"true colour", 320, 10, 2, "need an indexed PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::writePng(path, c.width, c.height,
                           std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height, 1), 8, 16,
                           c.colourType);
        Report report;
        const auto strip = dataset::packBottomStrip(tree.sources(), report);
        expectFault(report, path, 0, c.fault);
        EXPECT_EQ(strip.size(), 3200u);
    }
    tree.write("art/bottom_strip.png", "not a picture");
    Report report;
    dataset::packBottomStrip(tree.sources(), report);
    expectFault(report, path, 0, "not a readable PNG");
}

// --- Texts -----------------------------------------------------------------

TEST(TextPages, StreamsFollowOneAnotherAndEndInLineEndAndZero) {
    SourceTree tree;
    fixtures::writeTexts(tree);
    Report report;
    const auto texts = dataset::packTextPages(tree.sources(), fixtures::textFiles(), report);
    ASSERT_FALSE(report.hasErrors()) << listed(report);
    ASSERT_EQ(texts.size(), 5u);
    size_t total = 0;
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const auto& text = texts[k];
        ASSERT_EQ(static_cast<int>(text.size()), fixtures::textBytes(k));
        EXPECT_EQ(static_cast<int>(total), fixtures::textOffset(k)); // back to back
        EXPECT_NE(text[0], 0xFF);
        EXPECT_EQ(text[text.size() - 2], 0xFF);
        EXPECT_EQ(text.back(), 0x00);
        EXPECT_EQ(std::count(text.begin(), text.end(), 0), 1);
        total += text.size();
    }
    EXPECT_EQ(11808 - total, 25u); // the room left behind the last
    // One line: its characters, then 0xFF.
    EXPECT_EQ(bytesOf(texts[0], 0, 75), std::string(74, 'a') + "\xFF");

    // A text can be stored on its own.
    const auto one = dataset::packTextPages(tree.sources(), {"credits.txt"}, report);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].size(), 817u);
    EXPECT_EQ(one[0][815], 0xFF);
}

TEST(TextPages, EachRuleNamesTheFileAndWhatIsOff) {
    struct Case {
        const char* file;
        std::function<void(std::vector<std::string>&)> breakIt;
        int line;
        const char* fault;
    };
    const Case cases[] = {
        {"greetings.txt", [](auto& l) { l[4][3] = '\t'; }, 5, "byte 0x09 in column 4"},
        {"greetings.txt", [](auto& l) { l[7][0] = '|'; }, 8, "'|' in column 1"},
        {"report.txt", [](auto& l) { l[40] = std::string(81, 'w'); }, 41,
         "81 characters; at most 80"},
        // As many pages as the block has room for: the reader turns any number.
        {"credits.txt", [](auto& l) { l.assign(1500, "x"); }, 0, ""},
        {"credits.txt", [](auto& l) { l.clear(); }, 0, "the text is empty"},
        {"results.txt", [](auto& l) { l[6][2] = '~'; }, 0, ""}, // shows as a blank cell
        {"results.txt", [](auto& l) { l[6] = "na\xC3\xAFve \xCB\x9C"; }, 0, ""}, // ï, ˜ to ~
        {"results.txt", [](auto& l) { l[6] = "5 \xE2\x82\xAC"; }, 7,
         "'\xE2\x82\xAC' (U+20AC) in column 3 has no letter in the font"},
        {"results.txt", [](auto& l) { l[6] = "caf\xE9"; }, 7, "byte 0xE9 in column 4 is not UTF-8"},
        {"report.txt", [](auto& l) { l[40] = std::string(77, 'w') + "\xE2\x80\xA6"; }, 0, ""},
        {"report.txt", [](auto& l) { l[40] = std::string(78, 'w') + "\xE2\x80\xA6"; }, 41,
         "81 characters; at most 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.fault);
        SourceTree tree;
        fixtures::writeTexts(tree);
        auto lines = fixtures::textLines(60, 2000, 70);
        c.breakIt(lines);
        tree.write(std::string("texts/") + c.file, fixtures::joinLines(lines));
        Report report;
        dataset::packTextPages(tree.sources(), {c.file}, report);
        expectFault(report, tree.path(std::string("texts/") + c.file), c.line, c.fault);
    }
}

TEST(TextPages, AllTextsTogetherFitTheBlock) {
    SourceTree tree;
    fixtures::writeTexts(tree);
    // 11,808 bytes of room; the five take 11,783 already.
    tree.write("texts/extra.txt", std::string(24, 'x') + "\n");
    std::vector<std::string> files = fixtures::textFiles();
    files.push_back("extra.txt");
    Report report;
    const auto texts = dataset::packTextPages(tree.sources(), files, report);
    expectFault(report, tree.path("texts"), 0, "take 11809 bytes");
    // Too long is a fault of the whole; no text is cut short for it.
    ASSERT_EQ(texts.size(), 6u);
    for (const auto& text : texts)
        EXPECT_EQ(text.back(), 0x00);
}

// --- Captions, the menu and the index ----------------------------------------

TEST(Captions, LinesAreCentredAndPaddedToThirtyEightInPhotoOrder) {
    SourceTree tree;
    auto lines = fixtures::captionLines(20);
    lines[3] = "cat.jpg | abc |   Zed and Ulla  ";
    tree.write("captions.txt", fixtures::joinLines(lines) + "\n# the end\n");
    Report report;
    const auto captions = dataset::packCaptions(tree.sources(), report);
    ASSERT_FALSE(report.hasErrors()) << listed(report);
    ASSERT_EQ(captions.table.size(), 73u * 76u);
    ASSERT_EQ(captions.photos.size(), 20u);
    EXPECT_EQ(captions.photos[2], "cat.jpg");
    EXPECT_EQ(captions.photos[19], "20.png");
    EXPECT_EQ(bytesOf(captions.table, 2 * 76, 38),
              std::string(17, ' ') + "abc" + std::string(18, ' '));
    EXPECT_EQ(bytesOf(captions.table, 2 * 76 + 38, 38),
              std::string(13, ' ') + "Zed and Ulla" + std::string(13, ' '));
    EXPECT_EQ(bytesOf(captions.table, 19 * 76 + 38, 38), std::string(38, ' ')); // 20, empty
    EXPECT_EQ(bytesOf(captions.table, 20 * 76, 53 * 76), std::string(53 * 76, ' '));
}

TEST(Captions, EachRuleNamesTheLine) {
    struct Case {
        std::function<void(std::vector<std::string>&)> breakIt;
        int line;
        const char* fault;
    };
    const Case cases[] = {
        {[](auto& l) { l[5] = "05.png | " + std::string(39, 'x') + " | "; }, 6,
         "first line has 39 characters"},
        {[](auto& l) { l[5] = "05.png | fine | 5 \xE2\x82\xAC"; }, 6,
         "the second line: '\xE2\x82\xAC' (U+20AC) in column 3 has no letter in the font"},
        {[](auto& l) { l[5] = "05.png | \xCB\x9C |"; }, 6, "(U+02DC) in column 1 has no letter"},
        {[](auto& l) { l[5] = "05.png | " + std::string(36, 'x') + "\xE2\x80\xA6 |"; }, 6,
         "first line has 39 characters as shown"},
        {[](auto& l) { l[5] = "05.png | no second bar"; }, 6, "need 'FILE | first line"},
        {[](auto& l) { l[5] = "05.png |  | second only"; }, 0, ""},
        {[](auto& l) { l[5] = "05.png | |"; }, 0, ""},
        {[](auto& l) { l[5] = "04.png | again | "; }, 6, "04.png has a caption already"},
        {[](auto& l) { l[5] = "../05.png | up | "; }, 6, "'../05.png' is not the name"},
        {[](auto& l) { l.push_back("74.png | one too many | "); }, 75, "a 74th photo"},
        {[](auto& l) { l.resize(1); }, 0, "no captions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SourceTree tree;
        auto lines = fixtures::captionLines();
        c.breakIt(lines);
        tree.write("captions.txt", fixtures::joinLines(lines));
        Report report;
        dataset::packCaptions(tree.sources(), report);
        expectFault(report, tree.path("captions.txt"), c.line, c.fault);
    }
}

// --- Letters the fonts lack ---------------------------------------------------

TEST(Letters, EachFoldsToTheNearestTheFontHasOrIsNamedAsItself) {
    struct Case {
        const char* utf8;
        bool tildeAllowed;
        const char* shown; // what the font draws, when it can
        const char* note;  // the first fold's note, or the fault
    };
    const Case cases[] = {
        {"Caf\xC3\xA9", false, "Cafe", "'\xC3\xA9' shown as 'e'"},
        {"Zo\xC3\xAB na\xC3\xAFve", false, "Zoe naive", "'\xC3\xAB' shown as 'e'"},
        {"Stra\xC3\x9F"
         "e \xC3\x86",
         false, "Strasse AE", "'\xC3\x9F' shown as 'ss'"},
        {"\xE2\x80\x9Cyes\xE2\x80\x9D, \xE2\x80\x98no\xE2\x80\x99", false, "\"yes\", 'no'",
         "'\xE2\x80\x9C' shown as '\"'"},
        {"1\xE2\x80\x93"
         "2 \xE2\x80\x94 end\xE2\x80\xA6",
         false, "1-2 -- end...", "'\xE2\x80\x93' shown as '-'"},
        {"a\xC2\xA0"
         "b",
         false, "a b", "U+00A0 (no-break space) shown as ' '"},
        {"Ab\xC2\xAD"
         "end",
         false, "Abend", "U+00AD (soft hyphen) left out"},
        // Latin Extended-A, its ends and a ligature: a table one entry off
        // would show every one of them wrong.
        {"\xC4\x80\xC4\xB8\xC5\x81\xC5\x91\xC5\x92\xC5\xB8\xC5\xBE\xC5\xBF", false, "AkLoOEYzs",
         "'\xC4\x80' shown as 'A'"},
        {"\xC5\x89", false, "'n", "'\xC5\x89' shown as ''n'"},
        // As macOS spells names: the letter, then its accent.
        {"Zoe\xCC\x88", false, "Zoe", "U+0308 (combining accent) left out"},
        {"\xEF\xBC\xA1\xEF\xBD\x82", false, "Ab", "'\xEF\xBC\xA1' shown as 'A'"},
        {"\xCB\x9C", true, "~", "'\xCB\x9C' shown as '~'"},
        // Into each one's own range: no '~' in a caption or a label.
        {"ab\xCB\x9C", false, nullptr, "'\xCB\x9C' (U+02DC) in column 3 has no letter in the font"},
        {"5 \xE2\x82\xAC", false, nullptr, "'\xE2\x82\xAC' (U+20AC) in column 3 has no letter"},
        {"\xE5\x86\x99\xE7\x9C\x9F", false, nullptr, "(U+5199) in column 1 has no letter"},
        {"a\xE2\x80\xA8", false, nullptr, "U+2028 (control character) in column 2 has no"},
        {"a\xC2\x85", false, nullptr, "U+0085 (control character) in column 2 has no"},
        {"caf\xE9!", false, nullptr, "byte 0xE9 in column 4 is not UTF-8"},
        {"\xC0\xAF", false, nullptr, "byte 0xC0 in column 1 is not UTF-8"},     // overlong '/'
        {"\xED\xA0\x80", false, nullptr, "byte 0xED in column 1 is not UTF-8"}, // a surrogate
        {"{x}", false, nullptr, "'{' in column 1 is not one of the characters 32..122"},
        {"~", false, nullptr, "'~' in column 1 is not one"},
        {"~", true, "~", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const dataset::FoldedText folded = dataset::foldToFont(c.utf8, c.tildeAllowed);
        if (c.shown) {
            EXPECT_EQ(folded.badColumn, 0) << folded.problem;
            EXPECT_EQ(folded.text, c.shown);
            if (c.note) {
                ASSERT_FALSE(folded.folds.empty());
                EXPECT_EQ(folded.folds[0].note(), c.note);
            } else {
                EXPECT_TRUE(folded.folds.empty());
            }
        } else {
            EXPECT_GT(folded.badColumn, 0);
            EXPECT_NE(folded.problem.find(c.note), std::string::npos) << folded.problem;
        }
    }
}

TEST(Letters, ALineWarnsOnceNamingEachFoldOrIsAFaultForEachWhenStrict) {
    SourceTree tree;
    auto lines = fixtures::captionLines(3);
    // é twice, ß once, over both lines of one caption.
    lines[2] = "02.png | Caf\xC3\xA9 Stra\xC3\x9F"
               "e | caf\xC3\xA9";
    tree.write("captions.txt", fixtures::joinLines(lines));
    Report report;
    const auto captions = dataset::packCaptions(tree.sources(), report);
    ASSERT_FALSE(report.hasErrors()) << listed(report);
    ASSERT_EQ(report.diagnostics().size(), 1u) << listed(report);
    EXPECT_EQ(report.diagnostics()[0].text(),
              tree.path("captions.txt") +
                  ":3: warning: '\xC3\xA9' shown as 'e'; '\xC3\x9F' shown as 'ss'");
    EXPECT_EQ(bytesOf(captions.table, 76, 38),
              std::string(13, ' ') + "Cafe Strasse" + std::string(13, ' '));
    EXPECT_EQ(bytesOf(captions.table, 76 + 38, 38),
              std::string(17, ' ') + "cafe" + std::string(17, ' '));

    dataset::Sources strict = tree.sources();
    strict.strict = true;
    Report refused;
    dataset::packCaptions(strict, refused);
    const auto errors = errorsOf(refused);
    ASSERT_EQ(errors.size(), 2u) << listed(refused);
    EXPECT_EQ(errors[0].line, 3);
    EXPECT_EQ(errors[0].message,
              "'\xC3\xA9' has no letter in the font (strict, it is not shown as 'e')");
    EXPECT_EQ(errors[1].message,
              "'\xC3\x9F' has no letter in the font (strict, it is not shown as 'ss')");
}

// --- Text files as editors write them -----------------------------------------

// The sample's folder with every text source rewritten as an editor on
// another system would save it reads as the same set, fonts and console
// texts too.
TEST(Sources, AByteOrderMarkAndCrLfOrCrLineEndsReadAsPlainLines) {
    const std::filesystem::path sample = std::filesystem::path(VELLORUM_SOURCE_DIR) / "data";
    Report plainReport;
    const auto plain = dataset::packFolder({sample, false}, plainReport).set;
    ASSERT_FALSE(plainReport.hasErrors()) << listed(plainReport);
    for (const char* end : {"\r\n", "\r"}) {
        SCOPED_TRACE(end[1] ? "CR LF" : "CR");
        SourceTree tree;
        std::filesystem::copy(sample, tree.dir(), std::filesystem::copy_options::recursive);
        int rewritten = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.dir())) {
            if (entry.path().extension() != ".txt") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            std::string out = "\xEF\xBB\xBF";
            for (const char c : text)
                out += c == '\n' ? std::string(end) : std::string(1, c);
            tree.write(std::filesystem::relative(entry.path(), tree.dir()).string(), out);
            ++rewritten;
        }
        EXPECT_GE(rewritten, 10);
        Report report;
        const auto set = dataset::packFolder(tree.sources(), report).set;
        EXPECT_EQ(report.diagnostics().size(), plainReport.diagnostics().size()) << listed(report);
        EXPECT_TRUE(set == plain);
    }
}

TEST(Menu, RowsBecomeLabelsPhotoListsAndTextOffsets) {
    SourceTree tree;
    fixtures::writeReport(tree);
    auto menu = fixtures::menuLines();
    menu[7] = "Pictures:    Amiga Shots   | photos 03.png 01.png 03.png";
    menu.resize(10); // rows 9..24 left out: empty rows
    tree.write("menu.txt", fixtures::joinLines(menu));
    Report report;
    const auto set = dataset::packFolder(tree.sources(true), report).set;
    ASSERT_FALSE(report.hasErrors()) << listed(report);
    EXPECT_EQ(bytesOf(set.menuLabels, 6 * 41, 41),
              "Pictures:    Amiga Shots" + std::string(17, ' '));
    EXPECT_EQ(bytesOf(set.menuLabels, 0, 41), "   Row 0" + std::string(33, ' '));
    EXPECT_EQ(bytesOf(set.menuLabels, 9 * 41, 16 * 41), std::string(16 * 41, ' '));

    using dataset::RowKind;
    const dataset::MenuRow expected[] = {
        {RowKind::Text, 0},      {RowKind::Text, 1},      {RowKind::Text, 2},
        {RowKind::Text, 3},      {RowKind::Text, 4},      {RowKind::Nothing, 0},
        {RowKind::SlideShow, 0}, {RowKind::SlideShow, 1}, {RowKind::SlideShow, 2},
        {RowKind::Nothing, 0},
    };
    for (int row = 0; row < 10; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(set.menuRows[row], expected[row]);
    }
    EXPECT_EQ(set.photoLists, (std::vector<dataset::Bytes>{{3, 1, 3}, {7, 8}, {8, 9}}));
    EXPECT_EQ(set.title, "A Test Report");
}

// A folder made where names know no case: files, folders and the names the
// menu gives all in capitals build the same set as the lower-case folder.
TEST(Menu, NamesMatchWithoutRegardToCase) {
    SourceTree lower, upper;
    fixtures::writeReport(lower);
    fixtures::writeReport(upper);
    auto capitals = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        return s;
    };
    std::vector<std::filesystem::path> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(upper.dir()))
        entries.push_back(e.path());
    std::sort(entries.rbegin(), entries.rend()); // files before their folders
    for (const auto& path : entries)
        std::filesystem::rename(path, path.parent_path() / capitals(path.filename().string()));
    auto menu = fixtures::menuLines();
    for (std::string& line : menu)
        if (const size_t at = line.find("| photos "); at != std::string::npos)
            line = line.substr(0, at + 9) + capitals(line.substr(at + 9));
    upper.write("MENU.TXT", fixtures::joinLines(menu));

    Report lowerReport, upperReport;
    const auto want = dataset::packFolder(lower.sources(true), lowerReport).set;
    const auto got = dataset::packFolder(upper.sources(true), upperReport).set;
    ASSERT_FALSE(lowerReport.hasErrors()) << listed(lowerReport);
    ASSERT_FALSE(upperReport.hasErrors()) << listed(upperReport);
    EXPECT_EQ(got.photoLists, want.photoLists);
    EXPECT_EQ(got.texts, want.texts);
    for (int row = 0; row < dataset::MenuRows; ++row)
        EXPECT_EQ(got.menuRows[row], want.menuRows[row]) << "row " << row;

    // Two captions for one photo, spelt differently, are two captions for one.
    auto lines = fixtures::captionLines();
    lines.push_back("01.PNG | Photo 1 again |");
    lower.write("captions.txt", fixtures::joinLines(lines));
    Report twice;
    dataset::packCaptions(lower.sources(), twice);
    expectFault(twice, lower.path("captions.txt"), static_cast<int>(lines.size()),
                "01.PNG has a caption already");
}

TEST(Menu, EachRuleNamesTheLine) {
    struct Case {
        std::function<void(std::vector<std::string>&)> breakIt;
        int line; // in menu.txt
        const char* fault;
    };
    const Case cases[] = {
        {[](auto& l) { l[3] = std::string(42, 'x') + " | text about.txt"; }, 4,
         "row 2 has 42 characters; a menu row holds at most 41"},
        {[](auto& l) { l[3] = "RIZ{ | text about.txt"; }, 4, "'{' in column 4"},
        {[](auto& l) { l[3] = std::string(40, 'x') + "\xE2\x80\xA6 | text about.txt"; }, 4,
         "row 2 has 43 characters as shown"},
        {[](auto& l) { l[3] = "Caf\xC3\xA9 \xE2\x82\xAC | text about.txt"; }, 4,
         "'\xE2\x82\xAC' (U+20AC) in column 6 has no letter"},
        {[](auto& l) { l.push_back("   one more"); }, 27, "a 26th row"},
        {[](auto& l) { l.push_back("# a comment past the rows"); }, 0, ""},
        {[](auto& l) { l[7] = "Row | slides 01.png"; }, 8, "not 'slides'"},
        {[](auto& l) { l[7] = "Row | photos"; }, 8, "needs at least one photo"},
        {[](auto& l) { l[7] = "Row | photos 01.png ../x.png"; }, 8, "'../x.png' is not a file"},
        {[](auto& l) { l[7] = "Row | photos 01.png 99.png"; }, 8, "99.png has no line in captions"},
        {[](auto& l) { l[2] = "Row | text credits.txt report.txt"; }, 3, "'text' names one file"},
        {[](auto& l) { l[2] = "Row | text notes.txt"; }, 3, "notes.txt is not among the texts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SourceTree tree;
        fixtures::writeReport(tree);
        auto lines = fixtures::menuLines();
        c.breakIt(lines);
        tree.write("menu.txt", fixtures::joinLines(lines));
        Report report;
        dataset::packFolder(tree.sources(true), report);
        expectFault(report, tree.path("menu.txt"), c.line, c.fault);
    }
}

TEST(Index, TitleAndTextOrderOrWhatTheFolderAndMenuGive) {
    SourceTree tree;
    fixtures::writeReport(tree);
    tree.write("index.txt", "# none\n");
    Report report;
    auto folder = dataset::packFolder(tree.sources(true), report);
    ASSERT_FALSE(report.hasErrors()) << listed(report);
    EXPECT_EQ(folder.set.title, tree.dir().filename().string());
    EXPECT_EQ(folder.textFiles, fixtures::textFiles()); // as the rows first name them

    const struct {
        std::string index;
        int line;
        const char* fault;
    } cases[] = {
        {"title | Ten Years of Tea\n", 0, ""},
        {"title |\n", 1, "the title is empty"},
        {"title | Caf\xC3\xA9 Ol\xC3\xA9\n", 0, ""},
        {"# x\ntitle | Tea\x7F\n", 2, "byte 0x7F in the title"},
        {"name | x\n", 1, "need 'KEY | value' with a KEY of title, texts, event"},
        {"texts | a.txt a.txt\n", 1, "'a.txt' is named twice"},
        {"event | Tj\xC3\xB6rn\nyear | 2024\ninitials | \xC3\x85K\nheading | H\ncredit |\n"
         "strip | a.png b.png c.png\ncolour | #8a4B2a\nstart | 25\n",
         0, ""},
        {"event | " + std::string(17, 'E') + "\n", 1, "the event has 17 characters; at most 16"},
        {"event |\n", 1, "the event is empty"},
        {"initials | ABCD\n", 1, "the initials has 4 characters; at most 3"},
        {"initials | A B\n", 1, "1 to 3 letters without spaces"},
        {"heading | Tea\x01\n", 1, "byte 0x01 in the heading"},
        {"strip | a.png b.png\n", 1, "'strip' names three photos"},
        {"colour | blue\n", 1, "the colour is written #RRGGBB"},
        {"colour | #12345G\n", 1, "the colour is written #RRGGBB"},
        {"start | 0\n", 1, "'start' is a menu row from 1 to 25"},
        {"start | 26\n", 1, "'start' is a menu row from 1 to 25"},
        {"start | 7\nstart | 8\n", 2, "'start' is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        tree.write("index.txt", c.index);
        Report faults;
        dataset::readIndex(tree.sources(), faults);
        expectFault(faults, tree.path("index.txt"), c.line, c.fault);
    }
}

// The look's keys that reach the set itself: the menu's first row, the
// palettes, the photos of the film strip.
TEST(Index, StartColourAndStripReachTheSet) {
    SourceTree tree;
    fixtures::writeReport(tree);
    auto index = [&](const std::string& keys) {
        tree.write("index.txt", "title | A Test Report\n" + keys);
        Report report;
        auto folder = dataset::packFolder(tree.sources(true), report);
        return std::pair(folder, report);
    };
    {
        const auto [folder, report] = index("");
        EXPECT_FALSE(report.hasErrors()) << listed(report);
        EXPECT_EQ(folder.set.startRow, 0) << "the first row that opens something";
        EXPECT_EQ(folder.set.menuPalette, dataset::palettesFrom(dataset::DefaultColour).menu);
        // The first photo of the first three slide shows.
        EXPECT_EQ(folder.stripPhotos, (std::array<int, 3>{6, 7, 8}));
    }
    {
        const auto [folder, report] =
            index("start | 12\ncolour | #3A7A4A\nstrip | 03.PNG 01.png 02.png\n");
        EXPECT_FALSE(report.hasErrors()) << listed(report);
        EXPECT_EQ(folder.set.startRow, 11);
        EXPECT_EQ(folder.set.textPalette, dataset::palettesFrom({0x3A, 0x7A, 0x4A}).text);
        EXPECT_EQ(folder.stripPhotos, (std::array<int, 3>{3, 1, 2}));
        EXPECT_TRUE(folder.toDraw.menuBackground && folder.toDraw.exitScreen);
    }
    {
        const auto [folder, report] = index("strip | 01.png 77.png 02.png\n");
        expectFault(report, tree.path("index.txt"), 2, "77.png is not a photo of the report");
    }
}

// The sample's colour gives the sample's palettes, also by way of the sums
// that turn them; any colour's palettes lead back to a colour that makes
// them, which is what vlt unpack writes.
TEST(Palettes, MadeFromAColourAndBackAgain) {
    const auto sample = dataset::palettesFrom(dataset::DefaultColour);
    EXPECT_TRUE(std::equal(sample.menu.begin(), sample.menu.end(), data::builtin::MenuPalette));
    EXPECT_TRUE(std::equal(sample.text.begin(), sample.text.end(), data::builtin::TextPalette));
    EXPECT_EQ(dataset::palettesFrom({0x48, 0x48, 0x6C}), sample) << "the same DAC levels";
    for (const std::array<uint8_t, 3> colour : {std::array<uint8_t, 3>{0x8A, 0x4B, 0x2A},
                                                {0x3A, 0x7A, 0x4A},
                                                {0x80, 0x80, 0x80},
                                                {0x20, 0x40, 0xC0},
                                                {0xFF, 0x00, 0x00},
                                                {0x00, 0x00, 0x00},
                                                {0xFF, 0xFF, 0xFF},
                                                {0x49, 0x49, 0x6D}}) {
        SCOPED_TRACE(int(colour[0]) * 65536 + colour[1] * 256 + colour[2]);
        const auto palettes = dataset::palettesFrom(colour);
        const auto back = dataset::colourOf(palettes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(dataset::palettesFrom(*back), palettes);
        for (int k = 0; k < 48; k += 3) // every entry keeps the sample's lightness
            EXPECT_NEAR(0.299 * palettes.menu[k] + 0.587 * palettes.menu[k + 1] +
                            0.114 * palettes.menu[k + 2],
                        0.299 * sample.menu[k] + 0.587 * sample.menu[k + 1] +
                            0.114 * sample.menu[k + 2],
                        1.0)
                << "entry " << k / 3;
    }
    auto own = sample;
    own.menu[0] = 63;
    EXPECT_FALSE(dataset::colourOf(own).has_value()) << "a palette no colour makes";
}

// --- Console texts -------------------------------------------------------------

TEST(StartBanner, LinesEndInCrLfAndThePromptWaitsBehindItsColon) {
    SourceTree tree;
    tree.write("console/start_banner.txt", fixtures::joinLines(fixtures::startBannerLines()));
    Report report;
    const auto text = dataset::packStartBanner(tree.sources(), report);
    ASSERT_FALSE(report.hasErrors()) << listed(report);
    ASSERT_EQ(text.size(), 215u);
    EXPECT_EQ(text[0], 0xFE);
    EXPECT_EQ(bytesOf(text, 45, 3), "x\r\n");
    EXPECT_EQ(bytesOf(text, 142, 7), "z\r\n\r\nEn");
    EXPECT_EQ(bytesOf(text, 212, 3), "]:$");
}

TEST(StartBanner, EachRuleNamesTheLine) {
    struct Case {
        std::function<void(std::vector<std::string>&)> breakIt;
        int line;
        const char* fault;
    };
    const Case cases[] = {
        {[](auto& l) { l[0].back() = '$'; }, 1, "'$' in column 46"},
        {[](auto& l) { l[2].replace(4, 1, "€"); }, 3, "column 3: '€' (U+20AC) has no code page"},
        {[](auto& l) { l[2][5] = '\t'; }, 3, "column 4: control character U+0009"},
        {[](auto& l) { l[1] = std::string(80, 'w'); }, 2, "80 characters; more than 79 wrap"},
        {[](auto& l) { l[4][0] = 'e'; }, 5, "the prompt, which must read exactly"},
        {[](auto& l) { l.pop_back(); }, 4, "the last line is the prompt"},
        {[](auto& l) { l.insert(l.begin(), 15, std::string(70, 'v')); }, 0,
         "1295 bytes in code page 437 with the line ends and the '$'; the room is 1024"},
        {[](auto& l) { l.insert(l.begin(), 20, "v"); }, 0, "25 lines; at most 24"},
        // Any banner of its own above the prompt will do.
        {[](auto& l) { l.erase(l.begin(), l.begin() + 4); }, 0, ""},
        {[](auto& l) { l[0] = "Summer by the Sea, 2026"; }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SourceTree tree;
        auto lines = fixtures::startBannerLines();
        c.breakIt(lines);
        tree.write("console/start_banner.txt", fixtures::joinLines(lines));
        Report report;
        const auto text = dataset::packStartBanner(tree.sources(), report);
        expectFault(report, tree.path("console/start_banner.txt"), c.line, c.fault);
        if (*c.fault) {
            EXPECT_EQ(text, dataset::Bytes{'$'}); // nothing half-made is printed
        } else {
            EXPECT_EQ(text.back(), '$');
        }
    }
}

TEST(ExitScreen, NineFramedLinesThenTwoEmptyOnes) {
    SourceTree tree;
    tree.write("console/exit_screen.txt", fixtures::joinLines(fixtures::exitScreenLines()));
    Report report;
    const auto text = dataset::packExitScreen(tree.sources(), report);
    ASSERT_FALSE(report.hasErrors()) << listed(report);
    ASSERT_EQ(text.size(), 734u);
    EXPECT_EQ(text[0], 0xDA);  // ┌
    EXPECT_EQ(text[78], 0xBF); // ┐
    EXPECT_EQ(bytesOf(text, 79, 2), "\r\n");
    EXPECT_EQ(bytesOf(text, 4 * 81 + 1, 14), "      Code:  S");
    EXPECT_EQ(bytesOf(text, 9 * 81 - 2, 7), "\r\n\r\n\r\n$");
}

TEST(ExitScreen, EachRuleNamesTheLine) {
    struct Case {
        std::function<void(std::vector<std::string>&)> breakIt;
        int line;
        const char* fault;
    };
    const Case cases[] = {
        {[](auto& l) { l[2] += "x"; }, 3, "80 characters; more than 79 wrap"},
        {[](auto& l) { l[4] += "$"; }, 5, "'$' in column 80 would end"},
        {[](auto& l) { l.insert(l.end(), 14, "more"); }, 0,
         "23 lines; the credits screen has 1 to 22"},
        {[](auto& l) { l.clear(); }, 0, "0 lines"},
        // A credits screen of one's own, in any layout.
        {[](auto& l) {
             l = {"  Thanks for watching!", "", "  -- Anna and Tom"};
         },
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SourceTree tree;
        auto lines = fixtures::exitScreenLines();
        c.breakIt(lines);
        tree.write("console/exit_screen.txt", fixtures::joinLines(lines));
        Report report;
        const auto text = dataset::packExitScreen(tree.sources(), report);
        expectFault(report, tree.path("console/exit_screen.txt"), c.line, c.fault);
        if (!*c.fault) {
            EXPECT_EQ(bytesOf(text, 0, 24), "  Thanks for watching!\r\n");
            EXPECT_EQ(bytesOf(text, text.size() - 5, 5), "\r\n\r\n$");
        }
    }
}

// --- Missing sources and the command ----------------------------------------------

TEST(MissingSources, ZerosWithAWarningOnlyWhileAllowed) {
    SourceTree tree;
    Report lenient;
    const auto set = dataset::packFolder(tree.sources(true), lenient).set;
    EXPECT_FALSE(lenient.hasErrors()) << listed(lenient);
    bool warned = false;
    for (const auto& d : lenient.diagnostics())
        warned |= d.message == "missing source " + tree.path("captions.txt") + ", using zeros";
    EXPECT_TRUE(warned) << listed(lenient);
    EXPECT_EQ(std::count(set.menuBackground.begin(), set.menuBackground.end(), 0), 4 * 38320);
    EXPECT_EQ(set.captions.size(), 73u * 76);
    EXPECT_EQ(set.bottomStrip.size(), 3200u);
    EXPECT_EQ(set.exitScreen[0], '$'); // prints as nothing

    // Captions, menu, the two fonts and the two strips; the rest is drawn.
    Report strict;
    dataset::packFolder(tree.sources(false), strict);
    EXPECT_EQ(strict.errorCount(), 6);
}

std::string generatorCommand() {
    return std::string(VELLORUM_BINARY_DIR) + "/dataset/datasetgen";
}

// Runs the generator; gives its exit status and what it printed.
int runPacker(const std::string& arguments, std::string& printed) {
    FILE* pipe = popen((generatorCommand() + " " + arguments + " 2>&1").c_str(), "r");
    printed.clear();
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        printed += buffer;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PackerCommand, AFaultStopsTheBuildWithFileAndLine) {
    SourceTree tree;
    fixtures::writeTexts(tree);
    auto lines = fixtures::textLines(24, 817, 56);
    lines[11][0] = '\x7F';
    tree.write("texts/credits.txt", fixtures::joinLines(lines));
    const std::string output = tree.path("out.cpp");
    std::string printed;
    const int status = runPacker(
        "--sources " + tree.dir().string() + " --output " + output + " --allow-missing", printed);
    EXPECT_EQ(status, 1);
    EXPECT_NE(printed.find(tree.path("texts/credits.txt") + ":12: byte 0x7F in column 1"),
              std::string::npos)
        << printed;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// The chunk's bytes as the generated source spells them.
dataset::Bytes chunkOfSource(const std::string& code) {
    dataset::Bytes bytes;
    const size_t open = code.find("Chunk[] = {");
    if (open == std::string::npos) return bytes;
    std::istringstream numbers(code.substr(open + 11, code.find('}', open) - open - 11));
    for (std::string number; std::getline(numbers, number, ',');)
        if (number.find_first_of("0123456789") != std::string::npos)
            bytes.push_back(static_cast<uint8_t>(std::stoi(number)));
    return bytes;
}

TEST(PackerCommand, WritesTheChunkOfTheWholeSet) {
    SourceTree tree;
    fixtures::writeReport(tree);
    const std::string output = tree.path("out.cpp");
    std::string printed;
    EXPECT_EQ(
        runPacker("--sources " + tree.dir().string() + " --output " + output + " --allow-missing",
                  printed),
        0)
        << printed;
    std::ifstream in(output);
    const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto read = dataset::parseChunk(chunkOfSource(code));
    ASSERT_TRUE(std::holds_alternative<dataset::DataSet>(read)) << code.substr(0, 200);
    const auto& set = std::get<dataset::DataSet>(read);
    Report report;
    auto folder = dataset::packFolder(tree.sources(true), report);
    dataset::art::drawMissing(folder, tree.sources(true), {}, report);
    EXPECT_TRUE(set == folder.set);
    EXPECT_EQ(set.menuRows[0], (dataset::MenuRow{dataset::RowKind::Text, 0}));

    EXPECT_EQ(runPacker("--sources " + tree.dir().string() + " --output " + output, printed), 1);
    EXPECT_NE(printed.find(tree.path("fonts/glyph_font.txt") + ": missing source"),
              std::string::npos)
        << printed;
}

} // namespace
