// Reading photos (JPEG, PNG, WebP, TIFF, HEIC where libvips reads them) and
// writing records as indexed PNG.
#pragma once
#include "vlt/memory_budget.h"
#include "vlt/record.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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
    // The picture's share of the memory budget, held while it is worked on.
    MemoryBudget::Lease lease;
};

// The formats loadImage takes, for messages.
inline constexpr char ReadFormats[] = "JPEG, PNG, WebP, TIFF or HEIC";

// The largest picture vlt takes. Pictures stream through the decoder, a
// JPEG shrinking as it decodes, and whatever is still past MaxDecodedPixels
// is averaged down on the way, so memory does not grow with the picture;
// the limit keeps one photo's decoding time within reason.
constexpr int MaxPictureSide = 65535;
constexpr std::uint64_t MaxPicturePixels = 300'000'000;
// At most this many pixels of a picture are ever held at once.
constexpr std::uint64_t MaxDecodedPixels = 16'000'000;

// What the file's header says, read without decoding the picture.
struct PictureSize {
    const char* format = "";
    std::string loader; // the libvips operation that reads it
    int width = 0;
    int height = 0;
    int orientation = 1;          // EXIF: 1 upright .. 8
    std::uint64_t wholeBytes = 0; // what the decoder holds at once when it cannot stream
    // When it was taken, as EXIF has it ("2026:07:14 15:42:10": its
    // DateTimeOriginal, else DateTime); empty when it does not say.
    std::string taken;
};
// Throws Error naming the file when it is not a picture vlt reads.
PictureSize readPictureSize(const std::filesystem::path& path);
// Throws Error naming the file and its size when it is past the limits.
void checkPictureSize(const std::filesystem::path& path, const PictureSize& size);
// A generous estimate of the memory that decoding the picture takes.
std::uint64_t decodingMemory(const PictureSize& size, const ShrinkChooser& shrink);

// Reads a picture (told apart by content, not by name), upright (EXIF
// orientation applied), in sRGB (an embedded colour profile applied) and
// with any transparency laid over black. A JPEG that its decoder warns
// about is damaged. Decoding waits for its share of `budget` (by default
// the whole process's), which the result holds until it is dropped, so that
// the photos being worked on at once never outgrow the memory.
// Only a regular file is read (a FIFO or a device is refused before a byte
// of it is), and, when `folder` is given, only one inside that folder: a
// symbolic link on the way that leads out of it is refused. A stop signal
// ends the decoding. Throws Error naming the file.
LoadedImage loadImage(const std::filesystem::path& path, const ShrinkChooser& shrink = {},
                      MemoryBudget* budget = nullptr, const std::filesystem::path& folder = {});

// The most of an unpacked record's PNG that is read: a 320x200 picture with
// its palettes takes far less.
constexpr std::size_t MaxRecordPngBytes = 16 << 20;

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
