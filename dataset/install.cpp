// The program's arrays, and the two ways they are filled.
#include "dataset/install.h"

#include "dataset/builtin.h"
#include "dataset/tables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace data {

uint8_t MenuPalette[Palette16Size];
uint8_t TextPalette[Palette16Size];
uint8_t GlyphFont[GlyphCount * GlyphHeight];
uint8_t CaptionFont[GlyphCount * CaptionGlyphSize];
uint8_t MenuLabelTable[MenuRows][MenuColumns];
uint8_t MenuBackground[4][MenuPlaneSize];
uint8_t TextBanner[4 * BannerPlaneSize];
uint8_t TextPageBlock[TextPageBlockSize];
uint8_t CaptionBlockImage[CaptionBlockSize];
uint8_t PhotoLists[PhotoListCapacity];
MenuAction MenuActionTable[MenuRows];
uint8_t StartBannerText[StartBannerRoom];
uint8_t ExitScreenText[ExitScreenRoom];

namespace {

// A set the caller promised would fit; anything else is a fault of the
// loader itself, never of a report.
[[noreturn]] void misfit(const char* piece) {
    std::fprintf(stderr, "data set: %s does not fit the program's room for it\n", piece);
    std::abort();
}

void copyInto(uint8_t* to, size_t room, std::span<const uint8_t> from, const char* piece,
              bool exact = true) {
    if (from.size() > room || (exact && from.size() != room)) misfit(piece);
    std::copy(from.begin(), from.end(), to);
    std::fill(to + from.size(), to + room, uint8_t{0});
}

// A console text with its "$", without the zeros of its room behind it.
template <size_t N> Bytes upToDollar(const uint8_t (&array)[N]) {
    const uint8_t* end = std::find(array, array + N, '$');
    return Bytes(array, end == array + N ? end : end + 1);
}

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

// The rows by list and text number, from a table of offsets into the
// blocks that hold `lists` and `texts` back to back.
std::array<MenuRow, limits::Rows> rowsOf(const MenuAction (&actions)[MenuRows],
                                         const std::vector<Bytes>& lists,
                                         const std::vector<Bytes>& texts) {
    auto numberAt = [](const std::vector<Bytes>& pieces, uint16_t offset, size_t extra) {
        size_t at = 0;
        for (size_t n = 0; n < pieces.size(); at += pieces[n++].size() + extra)
            if (at == offset) return static_cast<uint8_t>(n);
        misfit("a menu row's offset");
    };
    std::array<MenuRow, limits::Rows> rows{};
    for (int row = 0; row < MenuRows; ++row) {
        const MenuAction& action = actions[row];
        if (action.kind == MenuActionKind::SlideShow)
            rows[row] = {RowKind::SlideShow, numberAt(lists, action.value, 1)};
        else if (action.kind == MenuActionKind::Text)
            rows[row] = {RowKind::Text, numberAt(texts, action.value, 0)};
    }
    return rows;
}

// The menu's table of offsets from rows that name lists and texts by number.
void installMenu(const std::array<MenuRow, limits::Rows>& rows, const std::vector<uint16_t>& lists,
                 const std::vector<uint16_t>& texts) {
    for (int row = 0; row < MenuRows; ++row) {
        const MenuRow& r = rows[row];
        MenuAction& action = MenuActionTable[row];
        action = {MenuActionKind::Nothing, 0};
        if (r.kind == RowKind::SlideShow) {
            if (r.index >= lists.size()) misfit("a menu row's photo list");
            action = {MenuActionKind::SlideShow, lists[r.index]};
        } else if (r.kind == RowKind::Text) {
            if (r.index >= texts.size()) misfit("a menu row's text");
            action = {MenuActionKind::Text, texts[r.index]};
        }
    }
}

// Pieces laid out back to back in a block: where each starts.
std::vector<uint16_t> layOut(uint8_t* block, size_t room, const std::vector<Bytes>& pieces,
                             bool closeWithFF, const char* what) {
    std::vector<uint16_t> starts;
    size_t at = 0;
    for (const Bytes& piece : pieces) {
        const size_t size = piece.size() + (closeWithFF ? 1 : 0);
        if (size > room - at) misfit(what);
        starts.push_back(static_cast<uint16_t>(at));
        std::copy(piece.begin(), piece.end(), block + at);
        if (closeWithFF) block[at + piece.size()] = 0xFF;
        at += size;
    }
    std::fill(block + at, block + room, uint8_t{0});
    return starts;
}

} // namespace

void installDataSet(const DataSet& set) {
    copyInto(MenuPalette, sizeof MenuPalette, set.menuPalette, "the menu palette");
    copyInto(TextPalette, sizeof TextPalette, set.textPalette, "the text palette");
    copyInto(GlyphFont, sizeof GlyphFont, set.glyphFont, "the glyph font");
    copyInto(CaptionFont, sizeof CaptionFont, set.captionFont, "the caption font");
    copyInto(&MenuLabelTable[0][0], sizeof MenuLabelTable, set.menuLabels, "the menu labels");
    copyInto(&MenuBackground[0][0], sizeof MenuBackground, set.menuBackground,
             "the menu background");
    copyInto(TextBanner, sizeof TextBanner, set.textBanner, "the text banner");
    copyInto(CaptionBlockImage + CaptionTableOffset, BottomStripOffset - CaptionTableOffset,
             set.captions, "the captions");
    copyInto(CaptionBlockImage + BottomStripOffset, CaptionBackgroundOffset - BottomStripOffset,
             set.bottomStrip, "the bottom strip");
    copyInto(CaptionBlockImage + CaptionBackgroundOffset,
             CaptionWorkBufferOffset - CaptionBackgroundOffset, set.captionBackground,
             "the caption backdrop");
    std::fill(CaptionBlockImage + CaptionWorkBufferOffset, CaptionBlockImage + CaptionBlockSize,
              uint8_t{0});
    copyInto(StartBannerText, sizeof StartBannerText, set.startBanner, "the start banner", false);
    copyInto(ExitScreenText, sizeof ExitScreenText, set.exitScreen, "the credits screen", false);
    const auto lists =
        layOut(PhotoLists, sizeof PhotoLists, set.photoLists, true, "the photo lists");
    const auto texts = layOut(TextPageBlock, sizeof TextPageBlock, set.texts, false, "the texts");
    installMenu(set.menuRows, lists, texts);
}

void installBuiltinDataSet() {
    installDataSet(builtinDataSet());
}

namespace {

// A program that no loader has filled yet (a test driving the machine
// directly) runs on the built-in set.
[[maybe_unused]] const bool builtinInstalledAtStart = (installBuiltinDataSet(), true);

} // namespace

DataSet builtinDataSet() {
    DataSet set;
    set.title = reinterpret_cast<const char*>(builtin::ReportTitle);
    set.photoCount = CaptionCount;
    std::copy(std::begin(builtin::MenuPalette), std::end(builtin::MenuPalette),
              set.menuPalette.begin());
    std::copy(std::begin(builtin::TextPalette), std::end(builtin::TextPalette),
              set.textPalette.begin());
    set.glyphFont = bytes(builtin::GlyphFont);
    set.captionFont = bytes(builtin::CaptionFont);
    set.menuLabels.assign(&builtin::MenuLabelTable[0][0],
                          &builtin::MenuLabelTable[0][0] + sizeof builtin::MenuLabelTable);
    set.photoLists = split(builtin::PhotoLists, sizeof builtin::PhotoLists, 0xFF, false);
    set.texts = split(builtin::TextPageBlock, sizeof builtin::TextPageBlock, 0x00, true);
    const uint8_t* block = builtin::CaptionBlockImage;
    set.captions.assign(block + CaptionTableOffset, block + BottomStripOffset);
    set.bottomStrip.assign(block + BottomStripOffset, block + CaptionBackgroundOffset);
    set.captionBackground.assign(block + CaptionBackgroundOffset, block + CaptionWorkBufferOffset);
    set.menuBackground.assign(&builtin::MenuBackground[0][0],
                              &builtin::MenuBackground[0][0] + sizeof builtin::MenuBackground);
    set.textBanner = bytes(builtin::TextBanner);
    set.startBanner = upToDollar(builtin::StartBannerText);
    set.exitScreen = upToDollar(builtin::ExitScreenText);
    set.menuRows = rowsOf(builtin::MenuActionTable, set.photoLists, set.texts);
    return set;
}

} // namespace data
