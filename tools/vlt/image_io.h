// Reading photos (PNG and JPEG) and writing records as indexed PNG.
#pragma once
#include "vlt/record.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vlt {

// 8-bit sRGB, three bytes a pixel, row-major.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Given the picture's upright size, says by how much a decoder may shrink
// it while decoding (1, 2, 4 or 8); JPEG uses it to skip work on photos far
// larger than the record.
using ShrinkChooser = std::function<int(int width, int height)>;

struct LoadedImage {
    RgbImage image;
    // Set when the file is a record written by `vlt unpack` and still in the
    // palette it was written with: then it goes back unchanged.
    std::optional<Record> record;
};

// Reads a PNG or JPEG (told apart by content, not by name), upright (JPEG
// orientation tags applied) and with any transparency laid over black.
// Throws Error naming the file.
LoadedImage loadImage(const std::filesystem::path& path, const ShrinkChooser& shrink = {});

// The private PNG chunk that carries a record's header and exact 6-bit
// palette beside the displayable 8-bit one. Its name marks it ancillary,
// private and unsafe to copy, so an editor that changes the picture drops it.
inline constexpr char RecordChunkName[5] = "vlRC";
constexpr std::size_t RecordChunkSize = HeaderSize + PaletteSize;

// Indexed 8-bit PNG in the record's own palette, with the record chunk.
std::vector<std::uint8_t> encodeRecordPng(const Record& record);

// Plain true-colour PNG, for previews and tests.
std::vector<std::uint8_t> encodeRgbPng(const RgbImage& image);

// The 8-bit picture a VGA shows for the record.
RgbImage renderRecord(const Record& record);

} // namespace vlt
