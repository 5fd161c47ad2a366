// PNG files in and out for every part of the project: the hosts' frames and
// shots, the tools' photos and records, the build's indexed pictures, tests.
// It owns nothing but the conversion between PNG bytes and plain pixel
// buffers, through libpng's simplified interface; callers decide what a
// picture may be (its size, its kind) from the header before decoding it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pngio {

using Bytes = std::vector<std::uint8_t>;

// The colour types of the PNG header.
enum class ColourType : std::uint8_t {
    Grey = 0,
    Rgb = 2,
    Palette = 3,
    GreyAlpha = 4,
    RgbAlpha = 6,
};

// What the header says, read without decoding a pixel.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    ColourType colourType = ColourType::Rgb;
    bool interlaced = false;
};

// Whether the bytes start with the PNG signature.
bool isPng(std::span<const std::uint8_t> bytes);

// The header of a PNG that starts with its signature and a whole IHDR chunk;
// nothing if it does not.
std::optional<Header> readHeader(std::span<const std::uint8_t> bytes);

// Three bytes a pixel, R G B, row-major.
struct RgbImage {
    int width = 0;
    int height = 0;
    Bytes rgb;
};

// Four bytes a pixel, R G B A; the colours are not multiplied by alpha.
struct RgbaImage {
    int width = 0;
    int height = 0;
    Bytes rgba;
};

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Colour&) const = default;
};

// One byte a pixel, an index into `palette`, which keeps the file's order.
struct IndexedImage {
    int width = 0;
    int height = 0;
    Bytes indices;
    std::vector<Colour> palette;
};

// A chunk of the caller's own, written right after the palette (or after the
// header when there is none) and found again by its four-letter type.
struct Chunk {
    std::array<char, 4> type{};
    Bytes data;
};

// Decoders: any PNG becomes the asked-for layout (grey widened, 16-bit
// narrowed, palettes expanded); false with the reason in `error` when the
// bytes are not a whole, sound PNG. decodeIndexed takes only palette images
// and gives their indices and palette exactly as stored.
bool decodeRgba(std::span<const std::uint8_t> png, RgbaImage& image, std::string& error);
bool decodeIndexed(std::span<const std::uint8_t> png, IndexedImage& image, std::string& error);

// The data of the first chunk of that type, if the PNG holds one.
std::optional<Bytes> findChunk(std::span<const std::uint8_t> png, const std::array<char, 4>& type);

enum class Effort {
    Small, // for files people keep
    Fast,  // for frames written by the thousand
};

// Encoders; false only when memory runs out or the picture has no pixels.
// An indexed picture is written at the smallest bit depth its palette
// allows, its palette and indices in the given order.
bool encodeRgb(const RgbImage& image, Bytes& png, std::string& error,
               Effort effort = Effort::Small);
bool encodeRgba(const RgbaImage& image, Bytes& png, std::string& error);
bool encodeIndexed(const IndexedImage& image, Bytes& png, std::string& error,
                   const std::optional<Chunk>& extra = std::nullopt);

// Whole files; the error names the path.
bool readFile(const std::string& path, Bytes& bytes, std::string& error);
bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

} // namespace pngio
