#include "data/builtin_set.h"

#include "data/data.h"
#include "data/tables.h"

namespace data {

namespace {

constexpr MenuRow slides(uint8_t list) {
    return {RowKind::SlideShow, list};
}
constexpr MenuRow text(uint8_t number) {
    return {RowKind::Text, number};
}
constexpr MenuRow nothing() {
    return {};
}

// The texts in the order they lie in the text block.
constexpr uint8_t Results = 0, Greetings = 1, About = 2, Credits = 3, GeneralReport = 4;

// clang-format off
constexpr MenuRow SampleMenuRows[limits::Rows] = {
    slides(0),                                                      // 0: the heading row
    slides(1), slides(2), slides(3), slides(4),                     // 1..4: winners
    nothing(),                                                      // 5
    text(Credits), text(Results), text(GeneralReport), text(Greetings), text(About), // 6..10
    nothing(),                                                      // 11
    slides(5), slides(6), slides(7), slides(8),                     // 12..15: pictures
    slides(9), slides(10), slides(11), slides(12),                  // 16..19
    nothing(),                                                      // 20
    slides(13), slides(14), slides(15), slides(16),                 // 21..24: classrooms
};
// clang-format on

template <size_t N> Bytes bytes(const uint8_t (&array)[N]) {
    return Bytes(array, array + N);
}

// Pieces that sentinels end: each with its end marker, or without it.
std::vector<Bytes> split(const uint8_t* from, size_t size, uint8_t end, bool keepEnd) {
    std::vector<Bytes> pieces;
    size_t start = 0;
    for (size_t i = 0; i < size && from[start] != 0; ++i)
        if (from[i] == end) {
            pieces.emplace_back(from + start, from + i + (keepEnd ? 1 : 0));
            start = i + 1;
            if (start == size) break;
        }
    return pieces;
}

} // namespace

DataSet builtinDataSet() {
    DataSet set;
    set.title = "Vorn / Quartine 1995";
    set.photoCount = CaptionCount;
    std::copy(std::begin(MenuPalette), std::end(MenuPalette), set.menuPalette.begin());
    std::copy(std::begin(TextPalette), std::end(TextPalette), set.textPalette.begin());
    set.glyphFont = bytes(GlyphFont);
    set.captionFont = bytes(CaptionFont);
    set.menuLabels.assign(&MenuLabelTable[0][0], &MenuLabelTable[0][0] + sizeof MenuLabelTable);
    std::copy(std::begin(SampleMenuRows), std::end(SampleMenuRows), set.menuRows.begin());
    set.photoLists = split(PhotoLists, sizeof PhotoLists, 0xFF, false);
    set.texts = split(TextPageBlock, sizeof TextPageBlock, 0x00, true);
    const uint8_t* block = CaptionBlockImage;
    set.captions.assign(block + CaptionTableOffset, block + BottomStripOffset);
    set.bottomStrip.assign(block + BottomStripOffset, block + CaptionBackgroundOffset);
    set.captionBackground.assign(block + CaptionBackgroundOffset, block + CaptionWorkBufferOffset);
    set.menuBackground.assign(&MenuBackground[0][0], &MenuBackground[0][0] + sizeof MenuBackground);
    set.textBanner = bytes(TextBanner);
    set.startBanner = bytes(StartBannerText);
    set.exitScreen = bytes(ExitScreenText);
    return set;
}

} // namespace data
