// A report folder read into the data set the program runs on.
#include "dataset/builtin.h"
#include "dataset/folder.h"

#include <algorithm>

namespace dataset {

namespace {

// The optional pieces of a data set, in the library's layouts.
DataSet piecesOf(const data::DataSet& set) {
    DataSet pieces;
    pieces.glyphFont = set.glyphFont;
    pieces.captionFont = set.captionFont;
    pieces.menuBackground = set.menuBackground;
    pieces.textBanner = set.textBanner;
    pieces.captionBlock = Bytes(CaptionBlockSize, 0);
    std::copy(set.bottomStrip.begin(), set.bottomStrip.end(),
              pieces.captionBlock.begin() + BottomStripOffset);
    std::copy(set.captionBackground.begin(), set.captionBackground.end(),
              pieces.captionBlock.begin() + CaptionBackgroundOffset);
    pieces.startBanner = set.startBanner;
    pieces.exitScreen = set.exitScreen;
    return pieces;
}

} // namespace

data::DataSet toDataSet(const DataSet& pieces) {
    data::DataSet set;
    set.title = pieces.title;
    set.photoCount = std::min(static_cast<int>(pieces.photoFiles.size()), MaxPhotos);
    std::copy(std::begin(data::builtin::MenuPalette), std::end(data::builtin::MenuPalette),
              set.menuPalette.begin());
    std::copy(std::begin(data::builtin::TextPalette), std::end(data::builtin::TextPalette),
              set.textPalette.begin());
    set.glyphFont = pieces.glyphFont;
    set.captionFont = pieces.captionFont;
    set.menuLabels = pieces.menuLabels;

    // Lists and texts by number, in the order they are stored.
    std::vector<size_t> listStarts;
    for (size_t at = 0; at < pieces.photoLists.size();) {
        listStarts.push_back(at);
        const auto end = std::find(pieces.photoLists.begin() + static_cast<long>(at),
                                   pieces.photoLists.end(), 0xFF);
        set.photoLists.emplace_back(pieces.photoLists.begin() + static_cast<long>(at), end);
        at = static_cast<size_t>(end - pieces.photoLists.begin()) + 1;
    }
    std::vector<size_t> textStarts;
    for (size_t at = 0; at < pieces.textPages.size() && pieces.textPages[at] != 0x00;) {
        textStarts.push_back(at);
        const auto end = std::find(pieces.textPages.begin() + static_cast<long>(at),
                                   pieces.textPages.end(), 0x00);
        set.texts.emplace_back(pieces.textPages.begin() + static_cast<long>(at), end + 1);
        at = static_cast<size_t>(end - pieces.textPages.begin()) + 1;
    }
    for (size_t row = 0; row < pieces.menuActions.size(); ++row) {
        const MenuAction& action = pieces.menuActions[row];
        const auto& starts = action.kind == RowKind::SlideShow ? listStarts : textStarts;
        const auto at = std::find(starts.begin(), starts.end(), action.value);
        if (action.kind == RowKind::Nothing || at == starts.end()) continue;
        set.menuRows[row] = {static_cast<data::RowKind>(action.kind),
                             static_cast<uint8_t>(at - starts.begin())};
    }

    const auto& block = pieces.captionBlock;
    set.captions.assign(block.begin(), block.begin() + CaptionTableSize);
    set.bottomStrip.assign(block.begin() + BottomStripOffset,
                           block.begin() + CaptionBackgroundOffset);
    set.captionBackground.assign(block.begin() + CaptionBackgroundOffset,
                                 block.begin() + CaptionWorkBufferOffset);
    set.menuBackground = pieces.menuBackground;
    set.textBanner = pieces.textBanner;
    set.startBanner = pieces.startBanner;
    set.exitScreen = pieces.exitScreen;
    return set;
}

data::DataSet readFolder(const std::filesystem::path& dir, Report& report,
                         const data::DataSet* fallback, std::vector<PhotoSource>* photos) {
    const DataSet fallbackPieces = fallback ? piecesOf(*fallback) : DataSet{};
    const DataSet pieces =
        packDataSet(Sources{dir, false}, report, fallback ? &fallbackPieces : nullptr);
    if (photos) {
        photos->clear();
        for (size_t i = 0; i < pieces.photoFiles.size(); ++i)
            photos->push_back(
                {pieces.photoFiles[i], pieces.photoLines[i], pieces.photoFramings[i]});
    }
    return toDataSet(pieces);
}

} // namespace dataset
