// The program's data segment, and the installer that fills it from a set.
#include "dataset/install.h"

#include "dataset/builtin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <variant>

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
uint16_t MenuStartRow;
uint8_t StartBannerText[StartBannerRoom];
uint8_t ExitScreenText[ExitScreenRoom];

} // namespace data

namespace dataset {

namespace {

using namespace data;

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

// The menu's table of offsets from rows that name lists and texts by number.
void installMenu(const std::array<MenuRow, limits::Rows>& rows, const std::vector<uint16_t>& lists,
                 const std::vector<uint16_t>& texts) {
    for (int row = 0; row < MenuRows; ++row) {
        const MenuRow& r = rows[row];
        MenuAction& action = MenuActionTable[row];
        action = {RowKind::Nothing, 0};
        if (r.kind == RowKind::SlideShow) {
            if (r.index >= lists.size()) misfit("a menu row's photo list");
            action = {RowKind::SlideShow, lists[r.index]};
        } else if (r.kind == RowKind::Text) {
            if (r.index >= texts.size()) misfit("a menu row's text");
            action = {RowKind::Text, texts[r.index]};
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
    if (set.startRow < 0 || set.startRow >= MenuRows) misfit("the menu's first row");
    MenuStartRow = static_cast<uint16_t>(set.startRow);
}

void installBuiltinDataSet() {
    installDataSet(builtinDataSet());
}

namespace {

// A program that no loader has filled yet (a test driving the machine
// directly) runs on the built-in set.
[[maybe_unused]] const bool builtinInstalledAtStart = (installBuiltinDataSet(), true);

} // namespace

const DataSet& builtinDataSet() {
    // Read once and checked like any report's chunk; a refusal here is a
    // fault of the build, not of a report.
    static const DataSet set = [] {
        auto read = parseChunk({data::builtin::Chunk, data::builtin::ChunkSize});
        if (const auto* fault = std::get_if<ChunkFault>(&read)) {
            std::fprintf(stderr, "data set: the built-in set is refused at byte %zu: %s\n",
                         fault->offset, fault->what.c_str());
            std::abort();
        }
        return std::get<DataSet>(std::move(read));
    }();
    return set;
}

} // namespace dataset
