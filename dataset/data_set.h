// A data set in memory: everything the program shows besides the photos and
// the music (palettes, fonts, menu labels and what each row opens, pictures,
// texts, captions, photo lists, console texts) plus the report's title, and
// its stored form, the data chunk that follows the photo records in a
// report.vlt. The built-in set is one instance (dataset/install.h); a report
// of one's own is another, built by vlt from a report folder. The program
// itself sees none of this: the installer copies a set into its data
// segment (dataset/data.h).
//
// The chunk, all numbers little-endian:
//
//   offset  size  what
//   0       8     magic "VLTDATA" and 0x1A
//   8       2     format version, ChunkVersion
//   10      2     photo count: the records in front of the chunk (0..73)
//   12      4     chunk size in bytes, this header included
//   16      4     CRC-32 (as zlib computes it) of every byte from 24 to the end
//   20      2     number of sections
//   22      2     zero
//   24            the sections, one behind the other, each once, in any order:
//                 a four-letter tag, a 32-bit body size, the body
//
//   tag   body
//   TITL  the report's title, UTF-8, 1..MaxTitleBytes bytes, no control codes
//         (C0, DEL or C1), no overlong forms, surrogates or code points past
//         U+10FFFF
//   PALM  the menu palette, 48 bytes of 6-bit DAC levels
//   PALT  the text palette, 48 bytes of 6-bit DAC levels
//   GLYF  the glyph font, 91 x 13 bytes
//   CFNT  the caption font, 91 x 63 bytes, each 0 or 13
//   LABL  the menu labels, 25 rows of 41 characters 32..122
//   MENU  25 rows of two bytes: what the row opens (0 nothing, 1 a slide
//         show, 2 a text) and which (a photo list or a text by number; 0 for
//         nothing)
//   STRT  the menu row highlighted when the menu first opens, one byte
//         0..24 (version 2; a version 1 chunk has none and opens on row 6)
//   LIST  the photo lists back to back, each photo numbers 1..photo count
//         ending in 0xFF, never empty; at most 25 lists, PhotoListBlockSize
//         bytes in all
//   TEXT  the texts back to back (at most MaxTexts), each lines of bytes
//         32..126 ending in 0xFF, then 0x00; TextPageBlockSize bytes in all
//   CAPT  the captions, 73 x 76 characters 32..122
//   MBKG  the menu background, four planes of 38,320 bytes
//   BANR  the text banner, four planes of 11,600 bytes
//   BSTR  the bottom strip, 320 x 10 colours 1..13
//   CBKG  the caption backdrop, 320 x 30 colours 1..13
//   SBAN  the start banner, code page 437, ending in its one "$"
//   EXIT  the credits screen, code page 437, ending in its one "$"
//         Both are lines of at most ConsoleWidth characters 20h..FFh but 7Fh,
//         each but the last ended by CR LF (no other control byte), at most
//         ConsoleLines of them, or ExitScreenLines and its two empty ones
//
// Version 2 ends the chunk in a trailer, its last 16 bytes, so that a file
// that ends in a chunk is told from plain photo records by its end as well
// as by its head:
//
//   0     8     magic "VLTEND" 0x1A 0x00
//   8     4     the chunk's size, as in its header
//   12    4     CRC-32 of the header's first 16 bytes
//
// A version 1 chunk, which has none, is read as before.
//
// A reader refuses a newer version, a cut or damaged chunk, an unknown,
// missing or repeated section, and any size or value out of range, so that
// nothing malformed ever reaches the program.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dataset/data.h"
#include "dataset/photo_record.h"

namespace dataset {

using Bytes = std::vector<uint8_t>;
using data::RowKind;

// What a menu row opens, and which list or text (by number, from 0).
struct MenuRow {
    RowKind kind = RowKind::Nothing;
    uint8_t index = 0;
    bool operator==(const MenuRow&) const = default;
};

// Sizes of the pieces and the room the program has for the variable ones,
// as its data segment (dataset/data.h) holds them.
namespace limits {
using namespace data;
constexpr int Palette = Palette16Size;
constexpr int GlyphFont = GlyphCount * GlyphHeight;
constexpr int CaptionFont = GlyphCount * CaptionGlyphSize;
constexpr int Rows = MenuRows;
constexpr int Columns = MenuColumns;
constexpr int Labels = Rows * Columns;
constexpr int MaxPhotos = CaptionCount; // one caption each
constexpr int CaptionEntry = CaptionEntrySize;
constexpr int Captions = MaxPhotos * CaptionEntry;
constexpr int MenuBackground = 4 * MenuPlaneSize;
constexpr int TextBanner = 4 * BannerPlaneSize;
constexpr int BottomStrip = CaptionBackgroundOffset - BottomStripOffset;             // 320 x 10
constexpr int CaptionBackground = CaptionWorkBufferOffset - CaptionBackgroundOffset; // 320 x 30
constexpr int MaxTexts = 5;
constexpr int TextPageBlock = TextPageBlockSize;
constexpr int PhotoListBlock = PhotoListCapacity;
constexpr int MaxLists = Rows;
constexpr int DefaultStartRow = 6;           // where a chunk that names none opens the menu
constexpr int StartBanner = StartBannerRoom; // the room, with the "$"
constexpr int ExitScreen = ExitScreenRoom;
constexpr int MaxTitleBytes = 120;
constexpr int ConsoleWidth = 79;    // an 80th character wraps on the text screen
constexpr int ConsoleLines = 24;    // the start banner with its prompt
constexpr int ExitScreenLines = 22; // two empty ones follow, then the shell's prompt
} // namespace limits

struct DataSet {
    std::string title; // UTF-8, for the window's title bar
    int photoCount = 0;
    std::array<uint8_t, limits::Palette> menuPalette{};
    std::array<uint8_t, limits::Palette> textPalette{};
    Bytes glyphFont;
    Bytes captionFont;
    Bytes menuLabels; // row after row
    std::array<MenuRow, limits::Rows> menuRows{};
    int startRow = limits::DefaultStartRow; // under the highlight when the menu opens, from 0
    std::vector<Bytes> photoLists;          // photo numbers, without the closing 0xFF
    std::vector<Bytes> texts;               // each with its 0xFF line ends and closing 0x00
    Bytes captions;                         // two lines of 38 per photo
    Bytes menuBackground;                   // planes 0..3
    Bytes textBanner;                       // planes 0..3
    Bytes bottomStrip;
    Bytes captionBackground;
    Bytes startBanner; // with its "$"
    Bytes exitScreen;  // with its "$"

    bool operator==(const DataSet&) const = default;
};

constexpr uint16_t ChunkVersion = 2;
constexpr size_t ChunkHeaderSize = 24;
constexpr size_t ChunkTrailerSize = 16;
inline constexpr uint8_t ChunkMagic[8] = {'V', 'L', 'T', 'D', 'A', 'T', 'A', 0x1A};
inline constexpr uint8_t ChunkTrailerMagic[8] = {'V', 'L', 'T', 'E', 'N', 'D', 0x1A, 0x00};

// Where `text` stops being UTF-8 text without control codes (C0, DEL, C1),
// overlong forms, surrogates or code points past U+10FFFF: the offset of the
// first byte at fault, or npos. The rule of a report's title wherever it
// comes from.
size_t firstNonText(std::string_view text);

// Whether these bytes (at least 8) begin a data chunk.
bool startsChunk(std::span<const uint8_t> bytes);

// The stored form. The set is written as it is, right or wrong: what is
// wrong with it shows when the chunk is read back.
Bytes encodeChunk(const DataSet& set);

// What is wrong with a chunk, and where: `offset` counts from the chunk's
// first byte.
struct ChunkFault {
    size_t offset = 0;
    std::string what;
};

// Reads a whole chunk (exactly its bytes: nothing may follow it) and checks
// every size and value range.
std::variant<DataSet, ChunkFault> parseChunk(std::span<const uint8_t> bytes);

// --- The chunk in a report file ------------------------------------------

constexpr uint64_t PhotoRecordSize = data::PhotoRecordBytes;
// More than any data set takes: a larger "chunk" is damage, not data.
constexpr uint64_t MaxChunkBytes = 1 << 20;

// Reads `count` bytes at `offset` of the file; false when it cannot.
using ReadAt = std::function<bool(uint64_t offset, uint8_t* into, size_t count)>;

// What a report file holds besides its photo records. `fault` offsets
// count from the file's first byte; its text reads after "data chunk: ".
struct ReportChunk {
    std::optional<DataSet> set; // none: a plain photo file, or a fault
    bool present = false;       // the file has a chunk, good or not
    uint64_t offset = 0;        // where it starts
    std::optional<ChunkFault> fault;
};

// Finds the chunk at the first record boundary that begins with its magic,
// or by the trailer at the file's end, and reads it with every check, also
// that it counts the records in front of it. A file whose last bytes begin
// the magic holds a chunk cut short; a file that ends in a trailer holds a
// chunk, whatever became of its head.
ReportChunk readReportChunk(uint64_t fileSize, const ReadAt& readAt);

// "'A'" for a printable character, "byte 0x09" for anything else (a quote
// too, which would read badly between quotes): how every fault names a byte.
std::string describeByte(uint8_t b);

// CRC-32 with the polynomial of zlib and PNG.
uint32_t crc32(std::span<const uint8_t> bytes);

} // namespace dataset
