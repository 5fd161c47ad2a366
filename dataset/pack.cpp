// The whole data set and its C++ form.
#include "dataset/folder.h"

#include "dataset/builtin.h"
#include "lib/file_names.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace dataset {

namespace {

// The generator calls this before it writes any output, so a piece of the wrong size ends the
// program instead of becoming a source file with the wrong bytes in it.
void expectSize(const Bytes& piece, size_t size, const char* name) {
    // Every pack function returns its piece in full size whatever the
    // faults; a wrong size here is a fault of the library itself.
    if (piece.size() != size) {
        std::fprintf(stderr, "dataset: internal fault: %s has %zu bytes, need %zu\n", name,
                     piece.size(), size);
        std::abort();
    }
}

// Writes the bytes as decimal numbers, 24 to a line: 50 bytes give lines of 24, 24 and 2. Each
// number is followed by a comma, the last one too, which a C++ initialiser list allows.
void appendBytes(std::string& out, const uint8_t* bytes, size_t count) {
    constexpr size_t PerLine = 24;
    for (size_t i = 0; i < count; ++i) {
        // Index 0 also satisfies the test, so the first number starts on a line of its own below
        // the opening brace.
        out += (i % PerLine == 0) ? "\n    " : " ";
        out += std::to_string(bytes[i]);
        out += ',';
    }
    out += '\n';
}

// `declaration` is the whole left side of the definition, bounds included; nothing here compares
// those bounds with the number of bytes, so the caller has to have done it.
void defineArray(std::string& out, const char* declaration, const Bytes& bytes) {
    out += declaration;
    out += " = {";
    appendBytes(out, bytes.data(), bytes.size());
    out += "};\n\n";
}

void defineRows(std::string& out, const char* declaration, const Bytes& bytes, size_t rows) {
    // `rows` must not be zero and must divide the size evenly, since a remainder would be left out
    // without a word. The size checks in generateCpp see to that: 25 menu rows of 41 columns are
    // 1025 bytes, and 1025 / 25 gives back 41.
    const size_t rowSize = bytes.size() / rows;
    out += declaration;
    out += " = {\n";
    for (size_t r = 0; r < rows; ++r) {
        out += "{";
        appendBytes(out, bytes.data() + r * rowSize, rowSize);
        out += "},\n";
    }
    out += "};\n\n";
}

// The piece from the folder, or the fallback's when the folder leaves it out.
template <class Pack>
Bytes optionalPiece(const Sources& sources, std::string_view relative, const Bytes* fallback,
                    Report& report, Pack pack) {
    if (fallback && !std::filesystem::exists(sources.path(relative))) return *fallback;
    return pack(sources, report);
}

// Turns the rows' file names into photo lists and text offsets.
void resolveMenu(const Sources& sources, const std::vector<MenuRow>& rows,
                 const std::vector<std::string>& texts, const std::vector<uint16_t>& textOffsets,
                 DataSet& set, Report& report) {
    const std::string menu = sources.path("menu.txt");
    // Rows and actions share their index, so set.menuActions needs a place for each row; readMenu
    // hands over exactly MenuRows of them.
    for (size_t r = 0; r < rows.size(); ++r) {
        const MenuRow& row = rows[r];
        MenuAction& action = set.menuActions[r];
        action.kind = row.kind;
        if (row.kind == RowKind::SlideShow) {
            // The action's value is where its list begins in photoLists, taken before anything is
            // appended. If the first show has photos 1 and 2, the lists hold 1, 2, 0xFF and the
            // next show starts at 3. The clamp keeps the cast from wrapping a huge size round to a
            // small offset that belongs to another list.
            action.value = static_cast<uint16_t>(std::min<size_t>(set.photoLists.size(), 0xFFFF));
            for (const std::string& name : row.names) {
                const auto at = std::find_if(
                    set.photoFiles.begin(), set.photoFiles.end(),
                    [&](const std::string& file) { return filenames::same(file, name); });
                // An unknown photo is reported and left out, and the search goes on, so one run
                // names the other missing photos of the row as well.
                if (at == set.photoFiles.end()) {
                    report.error(menu, row.line,
                                 name + " has no line in captions.txt; every photo a row shows "
                                        "needs a caption");
                    continue;
                }
                // A photo past the report's room is a fault of captions.txt already.
                if (at - set.photoFiles.begin() >= MaxPhotos) continue;
                // Photos are numbered from 1 in the order of captions.txt: the first file is 1,
                // the third is 3. The check above keeps the number small enough for a byte and
                // clear of the end mark.
                set.photoLists.push_back(static_cast<uint8_t>(at - set.photoFiles.begin() + 1));
            }
            // The end mark is written even when no name of the row was found, so that the list is
            // empty and does not run on into the next one.
            set.photoLists.push_back(0xFF);
        } else if (row.kind == RowKind::Text && row.names.size() == 1) {
            const auto at = std::find_if(texts.begin(), texts.end(), [&](const std::string& file) {
                return filenames::same(file, row.names[0]);
            });
            // `texts` and `textOffsets` run in parallel: the position of the name in the one picks
            // the offset from the other. A text row without exactly one name does not get here;
            // readMenu has already reported it.
            if (at == texts.end())
                report.error(menu, row.line,
                             row.names[0] + " is not among the texts index.txt lists");
            else
                action.value = textOffsets[static_cast<size_t>(at - texts.begin())];
        }
    }
    if (static_cast<int>(set.photoLists.size()) > PhotoListCapacity)
        report.error(menu, 0,
                     "the slide shows name " + std::to_string(set.photoLists.size()) +
                         " photos with one end mark each; the lists have room for " +
                         std::to_string(PhotoListCapacity));
}

} // namespace

// Packing goes on after a fault so that one run reports as many as it can. A set is returned in
// either case, and it is the report that tells whether the set is fit for use. `fallback` may be
// null; then the optional pieces have to come from the sources.
DataSet packDataSet(const Sources& sources, Report& report, const DataSet* fallback) {
    DataSet set;
    const Index index = readIndex(sources, report);
    set.title = index.title;

    const Captions captions = packCaptions(sources, report);
    // These three lists run in parallel, one entry a photo, and the index plus one is the photo's
    // number in the slide shows.
    set.photoFiles = captions.photos;
    set.photoLines = captions.lines;
    set.photoFramings = captions.framings;

    const std::vector<MenuRow> rows = readMenu(sources, report);
    set.menuLabels = packMenuLabels(rows);

    // The texts go into the block in the order the index gives, or else in
    // the order the rows first name them.
    set.textFiles = index.texts;
    // A file that several rows name goes in once, at its first place, and those rows then share
    // its offset. Names are compared by filenames::same, as resolveMenu compares them later.
    if (set.textFiles.empty())
        for (const MenuRow& row : rows)
            if (row.kind == RowKind::Text && row.names.size() == 1 &&
                std::none_of(
                    set.textFiles.begin(), set.textFiles.end(),
                    [&](const std::string& file) { return filenames::same(file, row.names[0]); }))
                set.textFiles.push_back(row.names[0]);
    const TextPages pages = packTextPages(sources, set.textFiles, report);
    set.textPages = pages.block;
    // This has to come after the captions and the texts are packed, because the rows' names are
    // looked up in set.photoFiles and set.textFiles.
    resolveMenu(sources, rows, set.textFiles, pages.offsets, set, report);

    // Picks the same piece out of the fallback set by a pointer to member. Without a fallback set
    // it gives null, which makes optionalPiece run the pack function.
    auto fallbackOf = [fallback](Bytes DataSet::*piece) -> const Bytes* {
        return fallback ? &(fallback->*piece) : nullptr;
    };
    set.glyphFont = optionalPiece(sources, "fonts/glyph_font.txt", fallbackOf(&DataSet::glyphFont),
                                  report, packGlyphFont);
    set.captionFont = optionalPiece(sources, "fonts/caption_font.txt",
                                    fallbackOf(&DataSet::captionFont), report, packCaptionFont);
    set.menuBackground =
        optionalPiece(sources, "art/menu_background.png", fallbackOf(&DataSet::menuBackground),
                      report, packMenuBackground);
    set.textBanner = optionalPiece(sources, "art/text_banner.png", fallbackOf(&DataSet::textBanner),
                                   report, packTextBanner);

    // The caption block keeps the offsets the caption strip reaches its
    // pieces by; the work buffer and the loop scratch start out zero.
    Bytes bottomFallback, backdropFallback;
    // The two pictures are ranges inside the fallback's caption block and not members of their
    // own, so they are copied out first to give optionalPiece a whole piece to return.
    if (fallback) {
        const auto& block = fallback->captionBlock;
        bottomFallback.assign(block.begin() + BottomStripOffset,
                              block.begin() + CaptionBackgroundOffset);
        backdropFallback.assign(block.begin() + CaptionBackgroundOffset,
                                block.begin() + CaptionWorkBufferOffset);
    }
    // The block is built by appending, so the offsets hold only while this order is kept and each
    // piece has its full size: the caption table up to BottomStripOffset, the bottom strip up to
    // CaptionBackgroundOffset, then the background up to CaptionWorkBufferOffset.
    set.captionBlock = captions.table;
    const Bytes bottom =
        optionalPiece(sources, "art/bottom_strip.png", fallback ? &bottomFallback : nullptr, report,
                      packBottomStrip);
    const Bytes backdrop =
        optionalPiece(sources, "art/caption_background.png", fallback ? &backdropFallback : nullptr,
                      report, packCaptionBackground);
    set.captionBlock.insert(set.captionBlock.end(), bottom.begin(), bottom.end());
    set.captionBlock.insert(set.captionBlock.end(), backdrop.begin(), backdrop.end());
    set.captionBlock.resize(CaptionBlockSize, 0);

    set.startBanner = optionalPiece(sources, "console/start_banner.txt",
                                    fallbackOf(&DataSet::startBanner), report, packStartBanner);
    set.exitScreen = optionalPiece(sources, "console/exit_screen.txt",
                                   fallbackOf(&DataSet::exitScreen), report, packExitScreen);
    return set;
}

std::string generateCpp(const DataSet& set) {
    // The sizes match the bounds written into the declarations below. A piece that is too short
    // would still compile, with zeros filling the rest of its array, so the mismatch has to be
    // caught here.
    expectSize(set.glyphFont, data::GlyphCount * data::GlyphHeight, "GlyphFont");
    expectSize(set.captionFont, data::GlyphCount * data::CaptionGlyphSize, "CaptionFont");
    expectSize(set.menuLabels, data::MenuRows * data::MenuColumns, "MenuLabelTable");
    // The photo lists, like the console texts further down, may be shorter than their room, so
    // only the upper bound is checked and the rest is filled with zeros before writing.
    if (set.photoLists.size() > data::PhotoListCapacity) {
        std::fprintf(stderr, "dataset: internal fault: %zu bytes of photo lists\n",
                     set.photoLists.size());
        std::abort();
    }
    expectSize(set.menuBackground, 4 * data::MenuPlaneSize, "MenuBackground");
    expectSize(set.textBanner, 4 * data::BannerPlaneSize, "TextBanner");
    expectSize(set.textPages, data::TextPageBlockSize, "TextPageBlock");
    expectSize(set.captionBlock, data::CaptionBlockSize, "CaptionBlockImage");
    if (set.startBanner.size() > sizeof data::builtin::StartBannerText ||
        set.exitScreen.size() > sizeof data::builtin::ExitScreenText) {
        std::fprintf(stderr, "dataset: internal fault: a console text past its room\n");
        std::abort();
    }

    std::string out = "// Generated by datasetgen from the sources in data/; edit those instead.\n"
                      "#include \"dataset/builtin.h\"\n\nnamespace data::builtin {\n\n";
    out += "const uint8_t ReportTitle[] = {";
    // The title is written as numbers, so quotes, backslashes and UTF-8 bytes need no escaping:
    // "Ab" becomes 65, 98, 0. The cast keeps bytes from 0x80 up from coming out negative where
    // char is signed.
    for (const char c : set.title)
        out += std::to_string(static_cast<uint8_t>(c)) + ", ";
    out += "0};\n\n";
    defineArray(out, "const uint8_t GlyphFont[GlyphCount * GlyphHeight]", set.glyphFont);
    defineArray(out, "const uint8_t CaptionFont[GlyphCount * CaptionGlyphSize]", set.captionFont);
    defineRows(out, "const uint8_t MenuLabelTable[MenuRows][MenuColumns]", set.menuLabels,
               data::MenuRows);
    out += "const MenuAction MenuActionTable[MenuRows] = {\n";
    for (const MenuAction& action : set.menuActions) {
        // The names are indexed by the value of the kind, so their order has to follow the
        // enumeration; a new kind needs its name here as well.
        static const char* const kinds[] = {"Nothing", "SlideShow", "Text"};
        out += "    {MenuActionKind::" + std::string(kinds[static_cast<int>(action.kind)]) + ", " +
               std::to_string(action.value) + "},\n";
    }
    out += "};\n\n";
    // A copy is padded because the set is const and its own list keeps its true length.
    Bytes lists = set.photoLists;
    lists.resize(data::PhotoListCapacity, 0);
    defineArray(out, "const uint8_t PhotoLists[PhotoListCapacity]", lists);
    defineRows(out, "const uint8_t MenuBackground[4][MenuPlaneSize]", set.menuBackground, 4);
    defineArray(out, "const uint8_t TextBanner[4 * BannerPlaneSize]", set.textBanner);
    defineArray(out, "const uint8_t TextPageBlock[TextPageBlockSize]", set.textPages);
    defineArray(out, "const uint8_t CaptionBlockImage[CaptionBlockSize]", set.captionBlock);
    // The console texts in their rooms, zero behind the "$".
    Bytes banner = set.startBanner, screen = set.exitScreen;
    // The check at the top has made sure that both texts fit, so these calls can lengthen a text
    // but not cut it.
    banner.resize(sizeof data::builtin::StartBannerText, 0);
    screen.resize(sizeof data::builtin::ExitScreenText, 0);
    defineArray(out, "const uint8_t StartBannerText[StartBannerRoom]", banner);
    defineArray(out, "const uint8_t ExitScreenText[ExitScreenRoom]", screen);
    out += "} // namespace data::builtin\n";
    return out;
}

} // namespace dataset
