// The text page reader: pages of 25 lines in plane 3, the page and end
// waits with their keys, and what it draws for unusual bytes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dataset/data.h"
#include "platform/bios.h"
#include "platform/vga.h"
#include "shell/shell.h"
#include "support/test_host.h"
#include "textpages/textpages.h"

namespace {

constexpr int TextAreaBytes = 26800; // rows 0..334 of plane 3

using TextArea = std::vector<uint8_t>;

// Where the sample's texts start, as the menu rows that open them say (the
// data set is in place only once the tests run).
uint16_t textOpenedByRow(int row) {
    return data::MenuActionTable[row].value;
}
uint16_t credits() { // one page of 24 lines
    return textOpenedByRow(6);
}
uint16_t generalReport() { // four pages, 97 lines
    return textOpenedByRow(8);
}
uint16_t greetings() {
    return textOpenedByRow(9);
}

// Plane 3 as a page of `lines` (each at most 80 characters) must show it.
TextArea expectedPage(const std::vector<std::string>& lines) {
    TextArea area(TextAreaBytes, 0);
    for (size_t k = 0; k < lines.size(); ++k)
        for (size_t c = 0; c < lines[k].size() && c < 80; ++c) {
            const auto code = static_cast<uint8_t>(lines[k][c]);
            const int glyph = (code >= 32 && code <= 122) ? code - 32 : 0;
            for (int r = 0; r < 13; ++r)
                area[400 + 1040 * k + c + 80 * r] = data::GlyphFont[13 * glyph + r];
        }
    return area;
}

// The lines of a stored text, split at its 0xFF bytes.
std::vector<std::string> storedLines(uint16_t offset) {
    std::vector<std::string> lines(1);
    for (uint16_t i = offset; data::TextPageBlock[i] != 0; ++i) {
        if (data::TextPageBlock[i] == 0xFF)
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data::TextPageBlock[i]);
    }
    lines.pop_back();
    return lines;
}

std::vector<std::string> page(const std::vector<std::string>& lines, size_t number) {
    const size_t first = number * 25;
    if (first >= lines.size()) return {};
    return {lines.begin() + static_cast<long>(first),
            lines.begin() + static_cast<long>(std::min(lines.size(), first + 25))};
}

struct ReaderFixture : ::testing::Test {
    test::TestHost host;
    platform::Machine machine{host};
    std::vector<TextArea> shownAtWaits; // plane 3 each time the reader first looks for a key
    int returns = 0;

    TextArea textArea() {
        const uint8_t* plane = machine.vga().plane(3);
        return TextArea(plane, plane + TextAreaBytes);
    }

    // Runs the reader on `offset` with the keys typed one per wait, records
    // the text area whenever it waits, and returns the exit status.
    int read(uint16_t offset, std::initializer_list<uint16_t> keys,
             const uint8_t* block = nullptr) {
        host.type(keys);
        host.whenKeyWanted = [&](platform::Machine&) { shownAtWaits.push_back(textArea()); };
        return test::runProgram(
            machine,
            [&] {
                if (block) textPageBlock = block;
                bios::setVideoMode(0x12);
                textStartOffset = offset;
                runTextPageReader();
                ++returns;
            },
            loadProgram);
    }
};

TEST_F(ReaderFixture, GeneralReportPagesThroughFourPages) {
    const auto lines = storedLines(generalReport());
    ASSERT_EQ(lines.size(), 97u);
    EXPECT_EQ(
        read(generalReport(), {test::key::Down, test::key::Down, test::key::Down, test::key::Esc}),
        0);
    EXPECT_EQ(returns, 1);
    ASSERT_EQ(shownAtWaits.size(), 4u);
    for (size_t p = 0; p < 4; ++p)
        EXPECT_EQ(shownAtWaits[p], expectedPage(page(lines, p))) << p;
    EXPECT_EQ(page(lines, 3).size(), 22u);
}

TEST_F(ReaderFixture, OnePageTextGoesStraightToTheEndWait) {
    // Credits are 24 lines: Down is dropped at the end wait, only Esc returns.
    const auto lines = storedLines(credits());
    EXPECT_EQ(read(credits(), {test::key::Down, test::key::Down, test::key::Esc}), 0);
    EXPECT_EQ(returns, 1);
    ASSERT_EQ(shownAtWaits.size(), 3u);
    for (const TextArea& shown : shownAtWaits)
        EXPECT_EQ(shown, expectedPage(lines));
}

TEST_F(ReaderFixture, EscReturnsFromAnEarlyPage) {
    EXPECT_EQ(read(greetings(), {test::key::Esc}), 0);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(shownAtWaits.size(), 1u);
}

TEST_F(ReaderFixture, QueuedDownsAreServedInOrder) {
    // Three Downs typed while the first page is drawn turn three pages; the
    // last page of the report is then on screen when the reader looks again.
    const auto lines = storedLines(generalReport());
    host.everyRetrace = nullptr;
    bool typed = false;
    host.type({test::key::Esc});
    host.whenKeyWanted = [&](platform::Machine&) { shownAtWaits.push_back(textArea()); };
    const int status = test::runProgram(
        machine,
        [&] {
            bios::setVideoMode(0x12);
            for (int i = 0; i < 3; ++i)
                machine.pressKey(bios::scan::Down, 0);
            typed = true;
            textStartOffset = generalReport();
            runTextPageReader();
            ++returns;
        },
        loadProgram);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(typed);
    ASSERT_EQ(shownAtWaits.size(), 1u);
    EXPECT_EQ(shownAtWaits[0], expectedPage(page(lines, 3)));
}

// A block of our own: texts that none of the stored ones is.
std::vector<uint8_t> block(const std::vector<std::string>& lines) {
    std::vector<uint8_t> bytes;
    for (const std::string& line : lines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back(0xFF);
    }
    bytes.push_back(0x00);
    bytes.resize(0x10000, 0); // the reader's offsets are 16-bit
    return bytes;
}

TEST_F(ReaderFixture, FullLastPageIsFollowedByAnEmptyPage) {
    std::vector<std::string> lines;
    for (int i = 0; i < 25; ++i)
        lines.push_back("line " + std::to_string(i));
    const auto text = block(lines);
    EXPECT_EQ(read(0, {test::key::Down, test::key::Down, test::key::Esc}, text.data()), 0);
    // Page wait after 25 lines, Down clears and meets the end at once: an
    // empty page whose end wait drops the second Down.
    ASSERT_EQ(shownAtWaits.size(), 3u);
    EXPECT_EQ(shownAtWaits[0], expectedPage(lines));
    EXPECT_EQ(shownAtWaits[1], expectedPage({}));
    EXPECT_EQ(shownAtWaits[2], expectedPage({}));
}

TEST_F(ReaderFixture, CodesWithoutGlyphAreBlankAndLongLinesStopAtColumn79) {
    const std::string tooLong(85, 'X');
    const auto text = block({"A~B\x01"
                             "C",
                             tooLong, "next"});
    EXPECT_EQ(read(0, {test::key::Esc}, text.data()), 0);
    ASSERT_EQ(shownAtWaits.size(), 1u);
    EXPECT_EQ(shownAtWaits[0], expectedPage({"A B C", std::string(80, 'X'), "next"}));
}

TEST_F(ReaderFixture, BannerGoesToRows335To478InEveryPlane) {
    test::runProgram(machine, [] {
        bios::setVideoMode(0x12);
        drawTextBanner();
    });
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 11520; ++i)
            ASSERT_EQ(machine.vga().planeByte(p, static_cast<uint16_t>(26800 + i)),
                      data::TextBanner[p * 11600 + i])
                << "plane " << p << " byte " << i;
        for (int i = 0; i < 80; ++i) // row 479 stays background
            EXPECT_EQ(machine.vga().planeByte(p, static_cast<uint16_t>(38320 + i)), 0);
    }
    EXPECT_EQ(machine.vga().sequencer(2), 0x08);
}

} // namespace
