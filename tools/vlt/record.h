// The photo file: a plain run of fixed-size records, one 320x200 photo each
// with its own 256-colour palette of 6-bit DAC values. The viewer finds a
// photo by its position, so the file has no header and no index.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataset/photo_record.h"

namespace vlt {

constexpr int PhotoWidth = data::PhotoWidth;
constexpr int PhotoHeight = data::PhotoHeight;
constexpr std::size_t HeaderSize = data::PhotoHeaderBytes;
constexpr std::size_t PaletteSize = data::PhotoPaletteBytes;
constexpr std::size_t PixelCount = data::PhotoPixelBytes;
constexpr std::size_t RecordSize = data::PhotoRecordBytes;
constexpr std::size_t PaletteOffset = data::PhotoPaletteOffset;
constexpr std::size_t PixelOffset = data::PhotoPixelOffset;

// The built-in photo lists name photos 1..73; photo 50 is in no list but
// holds its place, so a file the program can use has at least 73 records.
constexpr std::size_t CompleteRecordCount = 73;

// Entries 0..13 belong to the strips (0 the border); the fades scale only
// 14..255, so photo pixels must stay in that range.
constexpr int StripEntryCount = 14;
constexpr int FirstPhotoEntry = StripEntryCount;
constexpr int PhotoColourCount = 256 - FirstPhotoEntry; // 242
constexpr std::uint8_t MaxDacValue = 63;

struct Record {
    std::array<std::uint8_t, HeaderSize> header{};
    std::array<std::uint8_t, PaletteSize> palette{}; // R, G, B per entry, 0..63
    std::array<std::uint8_t, PixelCount> pixels{};   // row-major, top row first

    bool operator==(const Record&) const = default;
};

// Whatever a tool reports to its user: carries a message that already names
// the file it is about.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The header is not read by the viewer; ours marks the record as written by
// this tool and numbers it, which helps when a file is inspected by hand.
std::array<std::uint8_t, HeaderSize> makeHeader(std::size_t photoNumber);

// A 6-bit DAC value as the 8-bit level a VGA shows for it.
constexpr std::uint8_t dacTo8(std::uint8_t v) {
    return v > MaxDacValue ? 255 : std::uint8_t((v << 2) | (v >> 4));
}

void serialise(const Record& record, std::span<std::uint8_t, RecordSize> out);
Record deserialise(std::span<const std::uint8_t, RecordSize> in);

// A photo file as read: whole records, plus the size and any leftover tail
// so that checks can tell what is wrong with it.
struct PhotoFile {
    std::vector<Record> records;
    std::uintmax_t size = 0;
    std::size_t trailingBytes = 0;
};

// The whole file in memory; for small files and tests. The tool itself
// reads record by record (photo_file_reader.h).
PhotoFile readPhotoFile(const std::filesystem::path& path);

// Writes the records as one output (output_file.h): complete or not at all,
// "-" for standard output; `inputs` are the files the output must not be.
void writePhotoFile(const std::filesystem::path& path, std::span<const Record> records,
                    std::span<const std::filesystem::path> inputs = {});

} // namespace vlt
