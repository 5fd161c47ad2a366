// The data-set library: reads the editable sources of a data set (data/ holds
// the built-in one), checks every size, shape, colour range and layout rule
// the program relies on, and gives the pieces in their built layouts, which
// datasetgen writes as C++ arrays. A fault is reported as
// `file:line: what is wrong` (no line for faults of a whole file or picture)
// and stops the build; the library form lets the tests feed it broken
// sources one rule at a time.
#pragma once
#include "dataset/data_set.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dataset {

using Bytes = std::vector<uint8_t>;

struct Diagnostic {
    bool isError = true;
    std::string file;
    int line = 0; // 0: the fault belongs to the whole file
    std::string message;

    std::string text() const;
};

// Collects the faults of one run. Past a handful per file the rest are only
// counted, so that one broken picture or a file in the wrong encoding does
// not bury everything else.
class Report {
  public:
    static constexpr int MaxErrorsPerFile = 12;

    void error(const std::string& file, int line, std::string message);
    void warning(const std::string& file, int line, std::string message);

    bool hasErrors() const { return errorCount_ > 0; }
    int errorCount() const { return errorCount_; }
    int suppressedCount() const { return suppressed_; }
    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }

  private:
    std::vector<Diagnostic> diagnostics_;
    std::vector<std::pair<std::string, int>> perFile_;
    int errorCount_ = 0;
    int suppressed_ = 0;
};

// Where the sources are, and whether a source that does not exist yet is
// replaced by zeros (with a warning) or stops the build.
struct Sources {
    std::filesystem::path dir;
    bool allowMissing = false;

    std::string path(std::string_view relative) const;
};

// One line of a text source, numbered from 1, without its line feed.
struct SourceLine {
    int number;
    std::string text;
};

// Reads a source and splits it at line feeds (a last line without one still
// counts). Returns nothing when the file is missing, after reporting that as
// the sources say. A carriage return is reported as a fault of its line.
std::optional<std::vector<SourceLine>> readSourceLines(const Sources& sources,
                                                       std::string_view relative, Report& report);

// Whether a source exists; reports the missing one as the sources say.
bool sourcePresent(const Sources& sources, std::string_view relative, Report& report);

// "'A'" for a printable character, "byte 0x09" for anything else.
std::string describeByte(uint8_t c);

// --- Fonts -------------------------------------------------------------

Bytes packGlyphFont(const Sources& sources, Report& report);   // 91 x 13 bytes
Bytes packCaptionFont(const Sources& sources, Report& report); // 91 x 63 bytes

// --- Pictures ----------------------------------------------------------

struct IndexedImage {
    int width = 0;
    int height = 0;
    Bytes pixels;                                // one colour index per pixel, row-major
    std::vector<std::array<uint8_t, 3>> palette; // the PNG's own, for viewing only
};

// Reads an indexed PNG (colour type 3, bit depth 4 or 8) as colour indices.
std::optional<IndexedImage> readIndexedPng(const std::string& path, Report& report);

// Mode 12h planes: plane k holds bit k of every pixel's colour, 80 bytes a
// row, bit 7 the leftmost pixel. The planes follow one another.
Bytes toPlanes(const IndexedImage& image);

Bytes packMenuBackground(const Sources& sources, Report& report);    // 4 x 38,320
Bytes packTextBanner(const Sources& sources, Report& report);        // 4 x 11,600
Bytes packCaptionBackground(const Sources& sources, Report& report); // 320 x 30
Bytes packBottomStrip(const Sources& sources, Report& report);       // 320 x 10

// --- The report: title, photos, menu rows, texts -------------------------
//
// A report folder holds index.txt (title, order of the texts; optional),
// captions.txt (one line per photo, in the order of the photo records),
// menu.txt (one line per menu row: label and what Enter opens), the texts
// under texts/, and optionally the pictures, fonts and console texts; the
// photos themselves lie under photos/ and are named by file.

constexpr int MaxPhotos = data::CaptionCount; // the caption table's entries, before the strips
constexpr int CaptionLineLength = data::CaptionEntrySize / 2;
using data::MenuColumns;
using data::MenuRows;
using data::PhotoListCapacity; // the lists with their 0xFF ends
using data::TextPageBlockSize;
constexpr int TextRoom = TextPageBlockSize; // the sample's texts leave 25 bytes free
constexpr int TextLineLimit = 80;
constexpr int TextPageLines = 25;
constexpr int MaxTextPages = 20;
constexpr int TitleLimit = data::limits::MaxTitleBytes; // UTF-8

struct Index {
    std::string title;
    std::vector<std::string> texts; // in the order they are stored; empty: as the menu names them
};
// index.txt: "title | ..." and "texts | FILE FILE ...". A folder without one
// is titled after its own name.
Index readIndex(const Sources& sources, Report& report);

// How a photo is brought to 16:10, as its caption line asks: cut about its
// centre (the default), shown whole on black, cut about its most
// interesting part, or cut about a point of its own.
struct PhotoFraming {
    enum Kind : uint8_t { Centre, Fit, Attention, Focus } kind = Centre;
    double x = 0.5, y = 0.5; // Focus: the point, as fractions of width and height
    bool operator==(const PhotoFraming&) const = default;
};

struct Captions {
    Bytes table; // MaxPhotos x 76, centred lines padded with spaces
    // File names under photos/, in record order. Those past MaxPhotos are
    // kept, so that their pictures count as captioned, but have no entry.
    std::vector<std::string> photos;
    std::vector<int> lines; // where each is captioned in captions.txt
    std::vector<PhotoFraming> framings;
};
// captions.txt: "FILE | first line | second line", one line per photo; the
// file name may be followed by "fit", "centre", "attention" or a focus
// point "X% Y%".
Captions packCaptions(const Sources& sources, Report& report);

// What Enter on a menu row opens; the values of data::MenuActionKind.
enum class RowKind : uint8_t { Nothing = 0, SlideShow = 1, Text = 2 };

struct MenuRow {
    int line = 0; // in menu.txt; 0 for a row the file leaves out
    std::string label;
    RowKind kind = RowKind::Nothing;
    std::vector<std::string> names; // the photos in order, or the one text
};
// menu.txt: "LABEL | photos FILE FILE ...", "LABEL | text FILE" or "LABEL";
// an empty line is an empty row, '#' in column 1 a comment. Always gives
// MenuRows rows; those past the file's are empty.
std::vector<MenuRow> readMenu(const Sources& sources, Report& report);
Bytes packMenuLabels(const std::vector<MenuRow>& rows); // 25 x 41

struct TextPages {
    Bytes block;                   // TextPageBlockSize
    std::vector<uint16_t> offsets; // of each text, in the order given
};
// The texts under texts/ back to back, each line closed by 0xFF and each
// text by 0x00.
TextPages packTextPages(const Sources& sources, const std::vector<std::string>& files,
                        Report& report);

// --- Console texts (UTF-8 sources, code page 437 output) -----------------

// Converts UTF-8 to code page 437, one byte per character. On failure gives
// the 1-based column of the character at fault and what is wrong with it.
struct Cp437Result {
    std::string bytes;
    int badColumn = 0;
    std::string problem;
};
Cp437Result toCp437(std::string_view utf8);

extern const char* const StartPrompt;
constexpr int ConsoleWidth = 79; // an 80th character wraps on the text screen
constexpr int ConsoleLines = 24; // the banner with its prompt
constexpr int ExitScreenLines = 22;
using data::ExitScreenRoom;
using data::StartBannerRoom; // with the "$"
// Each ends in its "$"; a missing or faulty one is "$" alone.
Bytes packStartBanner(const Sources& sources, Report& report); // lines, then the prompt
Bytes packExitScreen(const Sources& sources, Report& report);  // lines, then two empty ones

// --- The whole set -------------------------------------------------------

struct MenuAction {
    RowKind kind = RowKind::Nothing;
    uint16_t value = 0; // a list's offset in the photo lists, or a text's in the block
};

struct DataSet {
    std::string title;
    std::vector<std::string> photoFiles; // under photos/, in record order
    std::vector<int> photoLines;         // of each in captions.txt
    std::vector<PhotoFraming> photoFramings;
    std::vector<std::string> textFiles; // under texts/, in block order
    Bytes glyphFont;
    Bytes captionFont;
    Bytes menuLabels;
    std::array<MenuAction, MenuRows> menuActions{};
    Bytes photoLists; // back to back, each ending in 0xFF; at most PhotoListCapacity
    Bytes menuBackground;
    Bytes textBanner;
    Bytes textPages;
    Bytes captionBlock; // caption table, bottom strip, backdrop, work buffer, scratch
    Bytes startBanner;
    Bytes exitScreen;
};

using data::BottomStripOffset;
using data::CaptionBackgroundOffset;
using data::CaptionBlockSize;
using data::CaptionWorkBufferOffset;
constexpr int CaptionTableSize = MaxPhotos * 2 * CaptionLineLength;

// Reads and checks a whole folder. A picture, font or console text the
// folder leaves out is taken from `fallback` when one is given (the
// built-in set, for a report of one's own); without one it is a fault.
DataSet packDataSet(const Sources& sources, Report& report, const DataSet* fallback = nullptr);

// The data set the program runs on, from the library's layouts.
data::DataSet toDataSet(const DataSet& pieces);

// A photo of the folder: its file under photos/ and its line in captions.txt.
struct PhotoSource {
    std::string file;
    int line = 0;
    PhotoFraming framing;
};

// Reads and checks the report folder `dir`, the entry point for tools: the
// set, and in `photos` the photos in record order.
data::DataSet readFolder(const std::filesystem::path& dir, Report& report,
                         const data::DataSet* fallback = nullptr,
                         std::vector<PhotoSource>* photos = nullptr);

// The C++ source that defines the pieces declared in dataset/data.h.
std::string generateCpp(const DataSet& set);

} // namespace dataset
