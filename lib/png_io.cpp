#include "lib/png_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pngio {
namespace {

constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void putBigEndian32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// Walks the chunks after the signature; `visit(offset, length, type)` sees
// each whole chunk and returns true to stop. Stops at a cut or a bogus
// length as well: the decoder says what is wrong with such a file.
template <typename Visit> void walkChunks(std::span<const std::uint8_t> png, Visit visit) {
    if (!isPng(png)) return;
    std::size_t at = sizeof Signature;
    while (png.size() - at >= 12) {
        const std::uint32_t length = bigEndian32(&png[at]);
        if (length > png.size() - at - 12) return;
        if (visit(at, length, &png[at + 4])) return;
        at += 12 + std::size_t{length};
    }
}

// The simplified reader, set up for one decode. png_image keeps its own
// state behind `opaque`; it is freed on every failure and at the end of a
// finished read, and by this guard when the caller gives up in between.
struct Reader {
    png_image image{};
    Reader() { image.version = PNG_IMAGE_VERSION; }
    ~Reader() { png_image_free(&image); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool begin(std::span<const std::uint8_t> png, std::string& error) {
        if (!isPng(png)) {
            error = "not a PNG";
            return false;
        }
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
            error = image.message;
            return false;
        }
        return true;
    }
    bool finish(void* buffer, void* colormap, std::string& error) {
        if (!png_image_finish_read(&image, nullptr, buffer, 0, colormap)) {
            error = image.message;
            return false;
        }
        return true;
    }
};

// libpng's worst case for the encoded size: encoding never has to be redone.
bool encode(png_image& image, const void* pixels, const void* colormap, Bytes& png,
            std::string& error) {
    if (image.width == 0 || image.height == 0) {
        error = "a picture without pixels";
        return false;
    }
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    png.resize(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels, 0, colormap)) {
        error = image.message[0] != '\0' ? image.message : "out of memory";
        png.clear();
        return false;
    }
    png.resize(size);
    return true;
}

} // namespace

bool isPng(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof Signature &&
           std::memcmp(bytes.data(), Signature, sizeof Signature) == 0;
}

std::optional<Header> readHeader(std::span<const std::uint8_t> bytes) {
    // Signature, then IHDR: length 13, type, width, height, depth, colour
    // type, compression, filter, interlace.
    if (!isPng(bytes) || bytes.size() < 8 + 8 + 13 || bigEndian32(&bytes[8]) != 13 ||
        std::memcmp(&bytes[12], "IHDR", 4) != 0)
        return std::nullopt;
    Header header;
    header.width = bigEndian32(&bytes[16]);
    header.height = bigEndian32(&bytes[20]);
    header.bitDepth = bytes[24];
    header.colourType = ColourType{bytes[25]};
    header.interlaced = bytes[28] != 0;
    return header;
}

bool decodeRgba(std::span<const std::uint8_t> png, RgbaImage& out, std::string& error) {
    Reader reader;
    if (!reader.begin(png, error)) return false;
    png_image& image = reader.image;
    // Without a gAMA chunk, 16-bit samples are the same sRGB values as 8-bit
    // ones, not linear light; every editor writes them so.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    return reader.finish(out.rgba.data(), nullptr, error);
}

// png_image's colour-mapped read of a palette file passes the indices
// through and copies PLTE entry by entry (tRNS goes into the alpha we drop),
// so the file's order survives; the round-trip tests hold it to that.
bool decodeIndexed(std::span<const std::uint8_t> png, IndexedImage& out, std::string& error) {
    Reader reader;
    if (!reader.begin(png, error)) return false;
    png_image& image = reader.image;
    if ((image.format & PNG_FORMAT_FLAG_COLORMAP) == 0) {
        error = "not an indexed PNG";
        return false;
    }
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    out.width = int(image.width);
    out.height = int(image.height);
    out.indices.resize(PNG_IMAGE_SIZE(image));
    std::uint8_t colormap[PNG_IMAGE_MAXIMUM_COLORMAP_COMPONENTS(PNG_FORMAT_RGBA_COLORMAP)] = {};
    if (!reader.finish(out.indices.data(), colormap, error)) return false;
    out.palette.resize(image.colormap_entries);
    for (std::size_t e = 0; e < out.palette.size(); ++e)
        out.palette[e] = {colormap[4 * e], colormap[4 * e + 1], colormap[4 * e + 2]};
    return true;
}

std::optional<Bytes> findChunk(std::span<const std::uint8_t> png, const std::array<char, 4>& type) {
    std::optional<Bytes> found;
    walkChunks(png, [&](std::size_t at, std::uint32_t length, const std::uint8_t* name) {
        if (std::memcmp(name, type.data(), 4) != 0) return false;
        found.emplace(png.begin() + std::ptrdiff_t(at + 8),
                      png.begin() + std::ptrdiff_t(at + 8 + length));
        return true;
    });
    return found;
}

bool encodeRgb(const RgbImage& picture, Bytes& png, std::string& error, Effort effort) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB;
    if (effort == Effort::Fast) image.flags |= PNG_IMAGE_FLAG_FAST;
    return encode(image, picture.rgb.data(), nullptr, png, error);
}

bool encodeRgba(const RgbaImage& picture, Bytes& png, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    return encode(image, picture.rgba.data(), nullptr, png, error);
}

bool encodeIndexed(const IndexedImage& picture, Bytes& png, std::string& error,
                   const std::optional<Chunk>& extra) {
    if (picture.palette.empty() || picture.palette.size() > 256) {
        error = "a palette needs 1 to 256 colours";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = png_uint_32(picture.palette.size());
    Bytes colormap;
    for (const Colour& c : picture.palette)
        colormap.insert(colormap.end(), {c.red, c.green, c.blue});
    if (!encode(image, picture.indices.data(), colormap.data(), png, error)) return false;
    if (!extra) return true;

    // The simplified writer knows no chunks of ours; one goes in by hand,
    // after PLTE (or IHDR), where a reader meets it before the pixels.
    std::size_t insertAt = 0;
    walkChunks(png, [&](std::size_t at, std::uint32_t length, const std::uint8_t* name) {
        if (std::memcmp(name, "IHDR", 4) == 0 || std::memcmp(name, "PLTE", 4) == 0)
            insertAt = at + 12 + length;
        return std::memcmp(name, "PLTE", 4) == 0;
    });
    Bytes chunk(12 + extra->data.size());
    putBigEndian32(&chunk[0], std::uint32_t(extra->data.size()));
    std::memcpy(&chunk[4], extra->type.data(), 4);
    std::copy(extra->data.begin(), extra->data.end(), chunk.begin() + 8);
    const uLong crc = crc32(crc32(0, nullptr, 0), &chunk[4], uInt(4 + extra->data.size()));
    putBigEndian32(&chunk[8 + extra->data.size()], std::uint32_t(crc));
    png.insert(png.begin() + std::ptrdiff_t(insertAt), chunk.begin(), chunk.end());
    return true;
}

bool readFile(const std::string& path, Bytes& bytes, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    std::uint8_t block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0)
        bytes.insert(bytes.end(), block, block + got);
    if (std::ferror(file.get())) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const int savedErrno = errno;
    // A full disk may show only at the close.
    if (std::fclose(file) != 0 || !written) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : savedErrno);
        // Half a picture is no picture: nothing is better than a file that
        // looks finished and is not.
        std::remove(path.c_str());
        return false;
    }
    return true;
}

} // namespace pngio
