// The report folder's reader: reads the editable sources of a data set
// (data/ holds the built-in one), checks every size, shape, colour range and
// layout rule the program relies on, and gives the data set they make
// (dataset/data_set.h), which vlt stores as a data chunk and datasetgen as
// the built-in set. A fault is reported as
// `file:line: what is wrong` (no line for faults of a whole file or picture)
// and stops the build; the library form lets the tests feed it broken
// sources one rule at a time.
#pragma once
#include "dataset/data_set.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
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

// The sources held in memory, by their paths inside the folder ("menu.txt",
// "texts/a.txt"): a stored chunk's sources read back without a folder.
using HeldSources = std::map<std::string, Bytes, std::less<>>;

// Where the sources are, whether a source that does not exist yet is
// replaced by zeros (with a warning) or stops the build, and whether a
// letter the fonts lack is a fault (vlt build --strict) rather than folded
// with a warning. Only what lies inside `dir` is read: a symbolic link that
// leads out of it, a FIFO, a device and a file larger than its piece can use
// are faults of the source.
struct Sources {
    std::filesystem::path dir;
    bool allowMissing = false;
    bool strict = false;
    const HeldSources* held = nullptr; // when set, the sources; `dir` is not read

    std::string path(std::string_view relative) const;
    bool exists(std::string_view relative) const;
};

// The most of a source that is read, a little more than the most its piece
// of the data set can hold, and what its piece holds, for the message.
struct SourceLimit {
    std::size_t bytes;
    std::string room;
};
SourceLimit sourceLimit(std::string_view relative);

// A source's bytes, or nothing after reporting why they cannot be had (a
// missing source as the sources say).
std::optional<Bytes> readSource(const Sources& sources, std::string_view relative, Report& report);

// One line of a text source, numbered from 1, without its line feed.
struct SourceLine {
    int number;
    std::string text;
};

// Reads a source and splits it into lines as any editor writes them: ended
// by LF, CR LF or a lone CR (a last line without one still counts), with a
// UTF-8 byte-order mark at the start left out. Returns nothing when the
// file is missing, after reporting that as the sources say.
std::optional<std::vector<SourceLine>> readSourceLines(const Sources& sources,
                                                       std::string_view relative, Report& report);

// Whether a source exists; reports the missing one as the sources say.
bool sourcePresent(const Sources& sources, std::string_view relative, Report& report);

// --- Fonts -------------------------------------------------------------

Bytes packGlyphFont(const Sources& sources, Report& report);   // 91 x 13 bytes
Bytes packCaptionFont(const Sources& sources, Report& report); // 91 x 63 bytes

// --- Palettes ----------------------------------------------------------

// The menu's and the text pages' sixteen colours, made from one colour
// (`colour` in index.txt): the sample's blue-grey gives the sample's
// palettes, any other colour turns them to its hue.
constexpr std::array<uint8_t, 3> DefaultColour{0x49, 0x49, 0x6D};
struct Palettes {
    std::array<uint8_t, limits::Palette> menu{}, text{};
    bool operator==(const Palettes&) const = default;
};
Palettes palettesFrom(const std::array<uint8_t, 3>& colour);
// A DAC level (0..63) as the 8-bit value a PNG's palette gives it.
constexpr uint8_t eightBitLevel(int level) {
    return static_cast<uint8_t>(level << 2 | level >> 4);
}
// A colour that gives these palettes, if any does: what `vlt unpack` writes
// as the folder's `colour`.
std::optional<std::array<uint8_t, 3>> colourOf(const Palettes& palettes);

// --- Pictures ----------------------------------------------------------

struct IndexedImage {
    int width = 0;
    int height = 0;
    Bytes pixels;                                // one colour index per pixel, row-major
    std::vector<std::array<uint8_t, 3>> palette; // the PNG's own, for viewing only
};

// Reads an indexed PNG (colour type 3, bit depth 4 or 8) as colour indices.
std::optional<IndexedImage> readIndexedPng(const Sources& sources, std::string_view relative,
                                           Report& report);

// Mode 12h planes: plane k holds bit k of every pixel's colour, 80 bytes a
// row, bit 7 the leftmost pixel. The planes follow one another.
Bytes toPlanes(const IndexedImage& image);

// The rules of the two sixteen-colour pictures, which a picture of the
// folder's and one that vlt draws are held to alike: the size, the colours
// of each region, and a warning when the PNG's own palette shows other
// colours than `palette`, the set's, will. True when no rule is broken.
bool checkMenuBackground(const IndexedImage& image, const std::string& path,
                         const std::array<uint8_t, limits::Palette>& palette, Report& report);
bool checkTextBanner(const IndexedImage& image, const std::string& path,
                     const std::array<uint8_t, limits::Palette>& palette, Report& report);

Bytes packMenuBackground(const Sources& sources, Report& report,
                         const std::array<uint8_t, limits::Palette>& palette =
                             palettesFrom(DefaultColour).menu); // 4 x 38,320
Bytes packTextBanner(const Sources& sources, Report& report,
                     const std::array<uint8_t, limits::Palette>& palette =
                         palettesFrom(DefaultColour).text);          // 4 x 11,600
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
constexpr int CaptionTableSize = limits::Captions; // MaxPhotos entries of two lines
using data::MenuColumns;
using data::MenuRows;
using data::PhotoListCapacity; // the lists with their 0xFF ends
using data::TextPageBlockSize;
constexpr int TextRoom = TextPageBlockSize; // the sample's texts leave 25 bytes free
constexpr int TextLineLimit = 80;
constexpr int TextPageLines = 25; // a text has as many pages as the block has room for
constexpr int TitleLimit = limits::MaxTitleBytes; // UTF-8
constexpr std::size_t MaxTexts = limits::MaxTexts;

// How the report looks, as index.txt names it: each key is optional, and
// the drawer (dataset/art.h) derives what is left out from the title.
struct Look {
    std::optional<std::string> event;             // the large faint lettering on the menu's panel
    std::optional<std::string> year;              // its second line; empty: none
    std::optional<std::string> initials;          // the chrome letters, 1 to 3
    std::optional<std::string> heading;           // the name under them
    std::optional<std::string> credit;            // the line under the panel; empty: none
    std::vector<std::string> strip;               // three photos for the film strip, or none
    int stripLine = 0;                            // where index.txt names them
    std::optional<std::array<uint8_t, 3>> colour; // the palettes' hue, 8-bit RGB
    std::optional<int> start;                     // the menu row it opens on, from 0
    bool operator==(const Look&) const = default;
};

constexpr int MaxEventLength = 16; // characters, as for the other keys
constexpr int MaxYearLength = 8;
constexpr int MaxInitials = 3;
constexpr int MaxHeadingLength = 48;
constexpr int MaxCreditLength = 60;

struct Index {
    std::string title;
    std::vector<std::string> texts; // in the order they are stored; empty: as the menu names them
    std::vector<int> textLines;     // where index.txt names each
    Look look;
};
// index.txt: "KEY | value" lines, each key once: title, texts (FILE FILE
// ...), event, year, initials, heading, credit, strip (three photo files),
// colour (#RRGGBB) and start (a menu row from 1). A folder without one is
// titled after its own name.
Index readIndex(const Sources& sources, Report& report);
// What is said of the first text past the most a report holds.
std::string tooManyTexts(const std::string& name);

// How a photo is brought to 16:10, as its caption line asks: as vlt cuts a
// photo that says nothing (Auto: a portrait about its upper part, anything
// else about its centre), cut about its centre, shown whole on black, cut
// about its most interesting part, or cut about a point of its own.
struct PhotoFraming {
    enum Kind : uint8_t { Auto, Centre, Fit, Attention, Focus } kind = Auto;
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

// A line of menu.txt: the row's label and the files that what it opens is
// made of.
struct MenuLine {
    int line = 0; // in menu.txt; 0 for a row the file leaves out
    std::string label;
    RowKind kind = RowKind::Nothing;
    std::vector<std::string> names; // the photos in order, or the one text
};
// menu.txt: "LABEL | photos FILE FILE ...", "LABEL | text FILE" or "LABEL";
// an empty line is an empty row, '#' in column 1 a comment. Always gives
// MenuRows rows; those past the file's are empty.
std::vector<MenuLine> readMenu(const Sources& sources, Report& report);
Bytes packMenuLabels(const std::vector<MenuLine>& rows); // 25 x 41

// A name that the sources split into the words names[at], names[at + 1],
// ... because it holds spaces: the whole name, when a file of that name is
// in `folder` (photos or texts); and what a message says of it.
std::optional<std::string> spacedFileName(const Sources& sources, std::string_view folder,
                                          const std::vector<std::string>& names, size_t at);
std::string spacesMessage(const std::string& name);

// The texts under texts/ in the order given, each line closed by 0xFF and
// each text by 0x00. Texts that together take more than the program's room
// are a fault, reported before anything is laid out.
std::vector<Bytes> packTextPages(const Sources& sources, const std::vector<std::string>& files,
                                 Report& report);

// --- Letters the fonts lack ------------------------------------------------

// A caption, label or text line in UTF-8, in the characters the fonts have
// (32..122, and 126 where `tildeAllowed`): each letter they lack folded to
// the nearest they have (é to e, ß to ss, “ to ", – to -, … to ...), a
// no-break space to a space, a soft hyphen left out.
struct FoldedText {
    std::string text;
    struct Fold {
        std::string character; // as messages show it: 'é', or U+00A0 (no-break space)
        std::string shownAs;   // empty: left out
        std::string note() const;
    };
    std::vector<Fold> folds; // each character folded, once, in the order met
    // The first character that has no fold: its column (from 1, counted in
    // characters) and what is wrong, as a message says it; 0 when none.
    int badColumn = 0;
    std::string problem;
};
FoldedText foldToFont(std::string_view utf8, bool tildeAllowed = false);

// A character by its number, as messages name one: "U+00A0".
std::string codePointName(char32_t c);

// Characters, not bytes: UTF-8 continuation bytes do not count.
size_t characterCount(std::string_view utf8);

// The folds of one line: one warning naming each, or with `sources.strict`
// a fault for each.
void reportFolds(const Sources& sources, const std::string& path, int line,
                 const std::vector<FoldedText::Fold>& folds, Report& report);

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
using data::ExitScreenRoom;
using data::StartBannerRoom; // with the "$"
using limits::ConsoleLines;
using limits::ConsoleWidth;
using limits::ExitScreenLines;
// The rules of the two console texts, which the folder's and the ones vlt
// draws are held to alike: UTF-8 lines in, code page 437 out, ending in
// its "$"; one at fault is "$" alone.
Bytes startBannerFrom(const std::vector<SourceLine>& lines, const std::string& path,
                      Report& report);
Bytes exitScreenFrom(const std::vector<SourceLine>& lines, const std::string& path, Report& report);
// Each ends in its "$"; a missing or faulty one is "$" alone.
Bytes packStartBanner(const Sources& sources, Report& report); // lines, then the prompt
Bytes packExitScreen(const Sources& sources, Report& report);  // lines, then two empty ones

// --- The whole set -------------------------------------------------------

// A photo of the folder: its file under photos/ and its line in captions.txt.
struct PhotoSource {
    std::string file;
    int line = 0;
    PhotoFraming framing;
};

// A folder read and checked: the set it makes, and where its pieces come
// from.
struct Folder {
    DataSet set;
    // Every captioned photo in record order, those past MaxPhotos too (so
    // that their pictures count as captioned), though the set has room for
    // MaxPhotos only.
    std::vector<PhotoSource> photos;
    std::vector<std::string> textFiles; // under texts/, in the order they are stored
    Index index;                        // the title and the look, as index.txt gives them
    // The photos (numbers from 1) the menu's film strip shows: those `strip`
    // names, else the first of each of the first three slide shows.
    std::array<int, 3> stripPhotos{};
    // The pieces the folder leaves out, which are drawn from its index
    // (dataset/art.h: drawMissing) and hold zeros or an empty text until then.
    struct {
        bool menuBackground = false, textBanner = false, startBanner = false, exitScreen = false;
    } toDraw;
};

// Reads and checks a whole folder. The palettes are made from the index's
// colour. A font or photo-screen strip the folder leaves out is taken from
// `fallback` when one is given (the built-in set, for a report of one's
// own); without one it is a fault. The menu background, the text banner
// and the console texts it leaves out are left to be drawn.
Folder packFolder(const Sources& sources, Report& report, const DataSet* fallback = nullptr);

// Reads and checks the report folder `dir`, the entry point for tools that
// need no drawing done: the set, and in `photos` the photos in record order.
// `strict` as in Sources.
DataSet readFolder(const std::filesystem::path& dir, Report& report,
                   const DataSet* fallback = nullptr, std::vector<PhotoSource>* photos = nullptr,
                   bool strict = false);

// The C++ source that defines the built-in set (dataset/builtin.h): the
// set's data chunk. A set the chunk reader would refuse is a fault of the
// sources: `fault` says what, and nothing is generated.
std::string generateCpp(const DataSet& set, std::string& fault);

} // namespace dataset
