// The drawer: the menu background, the text banner and the two console
// screens of a report, drawn from its index (title, event, year, initials,
// heading, credit, strip photos, colour) when the folder does not supply
// them, so that a report of one's own looks like its own. The lettering is
// set by Pango and Cairo in DejaVu Sans, loaded from its files so that the
// art is the same on every machine; ramps are ordered 4x4 dithers between
// neighbouring shades. What is drawn is held to the rules a supplied piece
// is (folder.h: checkMenuBackground, startBannerFrom, ...).
#pragma once
#include "dataset/folder.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dataset::art {

// Every word the art shows: the index's, or what the title gives.
struct Words {
    std::string title;
    std::string event;    // on the panel, in capitals
    std::string year;     // its second line; may be empty
    std::string initials; // 1 to 3
    std::string heading;
    std::string subtitle; // the title again in capitals, where the heading is another name
    std::string credit;   // may be empty
    bool operator==(const Words&) const = default;
};
Words wordsFor(const std::string& title, const Look& look);

// A photo as its record holds it (dataset/photo_record.h): 768 bytes of
// 6-bit levels, then 320x200 colour indices.
struct Photo {
    const uint8_t* palette = nullptr;
    const uint8_t* pixels = nullptr;
};

struct Pictures {
    IndexedImage menuBackground; // 640x479, with the menu palette for viewing
    IndexedImage textBanner;     // 640x145, with the text palette
};
// Both pictures; a strip photo that is not there leaves its frame unexposed.
// Fails (with the reason in `fault`) only when the fonts cannot be loaded.
std::optional<Pictures> drawPictures(const Words& words,
                                     const std::array<std::optional<Photo>, 3>& strip,
                                     const Palettes& palettes, std::string& fault);

// The console screens as UTF-8 source lines: the start banner ends in the
// sound card prompt (StartPrompt), the credits screen names the rows.
std::vector<SourceLine> startBannerLines(const Words& words);
std::vector<SourceLine> exitScreenLines(const Words& words, const DataSet& set);

// Photo n (from 1) of the report, when there is one to show.
using PhotoLookup = std::function<std::optional<Photo>(int number)>;

// Draws what `folder` was left to draw (Folder::toDraw) into its set and
// holds each piece to the rules a supplied one obeys; a fault names
// index.txt, which the piece is drawn from.
void drawMissing(Folder& folder, const Sources& sources, const PhotoLookup& photos, Report& report);

// A sixteen-colour picture of the set (its four planes) as an indexed PNG
// in the palette it is shown in.
Bytes planesAsPng(const Bytes& planes, int height, const std::array<uint8_t, 48>& palette);

} // namespace dataset::art
