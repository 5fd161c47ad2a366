#include "vlt/image_io.h"

#include "lib/png_io.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <jpeglib.h>
// jerror.h after jpeglib.h: it names the warning codes.
#include <jerror.h>

namespace vlt {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// ---- PNG -------------------------------------------------------------------

constexpr std::array<char, 4> RecordChunkType = {RecordChunkName[0], RecordChunkName[1],
                                                 RecordChunkName[2], RecordChunkName[3]};

struct PngDecoded {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> pixels; // RGB, or indices when `indexed`
    std::vector<pngio::Colour> plte;
    std::vector<std::uint8_t> recordChunk;
};

bool decodePng(const pngio::Bytes& bytes, PngDecoded& out, std::string& message) {
    const std::optional<pngio::Header> header = pngio::readHeader(bytes);
    if (!header) {
        message = "no picture header";
        return false;
    }
    if (header->width > 65535 || header->height > 65535 ||
        std::uint64_t(header->width) * header->height > 200'000'000) {
        message = "picture too large";
        return false;
    }
    if (auto chunk = pngio::findChunk(bytes, RecordChunkType)) out.recordChunk = std::move(*chunk);
    // A record keeps its indices only while it is still the plain 8-bit
    // palette picture it was written as.
    out.indexed = header->colourType == pngio::ColourType::Palette && header->bitDepth == 8 &&
                  !out.recordChunk.empty() && !pngio::findChunk(bytes, {'t', 'R', 'N', 'S'});
    if (out.indexed) {
        pngio::IndexedImage image;
        if (!pngio::decodeIndexed(bytes, image, message)) return false;
        out.width = image.width;
        out.height = image.height;
        out.pixels = std::move(image.indices);
        out.plte = std::move(image.palette);
        return true;
    }
    pngio::RgbaImage image;
    if (!pngio::decodeRgba(bytes, image, message)) return false;
    out.width = image.width;
    out.height = image.height;
    // Transparency is laid over black.
    out.pixels.resize(std::size_t(image.width) * image.height * 3);
    for (std::size_t i = 0, n = std::size_t(image.width) * image.height; i < n; ++i) {
        const std::uint8_t* p = &image.rgba[i * 4];
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c)
            out.pixels[i * 3 + c] = std::uint8_t((p[c] * a + 127) / 255);
    }
    return true;
}

// A record comes back as it was only while the PNG still shows the palette
// that its chunk describes; a re-coloured picture is treated as a new photo.
std::optional<Record> recordFromPng(const PngDecoded& png) {
    if (!png.indexed || png.width != PhotoWidth || png.height != PhotoHeight ||
        png.recordChunk.size() != RecordChunkSize || png.plte.size() != 256)
        return std::nullopt;
    Record record;
    std::copy_n(png.recordChunk.begin(), HeaderSize, record.header.begin());
    std::copy_n(png.recordChunk.begin() + HeaderSize, PaletteSize, record.palette.begin());
    for (std::size_t e = 0; e < 256; ++e) {
        const pngio::Colour& c = png.plte[e];
        if (c.red != dacTo8(record.palette[e * 3]) ||
            c.green != dacTo8(record.palette[e * 3 + 1]) ||
            c.blue != dacTo8(record.palette[e * 3 + 2]))
            return std::nullopt;
    }
    std::copy(png.pixels.begin(), png.pixels.end(), record.pixels.begin());
    return record;
}

// ---- JPEG ------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void jpegMessage(j_common_ptr cinfo, int level) {
    // A photo cut short decodes as grey; that is a damaged file, not a photo.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(cinfo);
}

struct JpegDecoded {
    int width = 0;
    int height = 0;
    int orientation = 1;
    std::vector<std::uint8_t> rgb;
};

int exifOrientation(const std::uint8_t* data, std::size_t size) {
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
    const std::uint8_t* tiff = data + 6;
    const std::size_t n = size - 6;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return 1;
    auto u16 = [&](std::size_t at) -> unsigned {
        return little ? unsigned(tiff[at] | (tiff[at + 1] << 8))
                      : unsigned((tiff[at] << 8) | tiff[at + 1]);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? std::uint32_t(u16(at) | (u16(at + 2) << 16))
                      : std::uint32_t((u16(at) << 16) | u16(at + 2));
    };
    const std::uint32_t ifd = u32(4);
    if (ifd + 2 > n) return 1;
    const unsigned count = u16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + std::size_t(i) * 12;
        if (entry + 12 > n) break;
        if (u16(entry) == 0x0112) {
            const unsigned value = u16(entry + 8);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

bool decodeJpeg(std::FILE* file, JpegDecoded& out, const ShrinkChooser& shrink,
                std::string& message) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegMessage;
    if (setjmp(err.jump)) {
        message = err.message;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1) {
            const int o = exifOrientation(m->data, m->data_length);
            if (o != 1) out.orientation = o;
        }

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (shrink) {
        const bool turned = out.orientation >= 5;
        const int w = int(turned ? cinfo.image_height : cinfo.image_width);
        const int h = int(turned ? cinfo.image_width : cinfo.image_height);
        const int denominator = shrink(w, h);
        if (denominator == 2 || denominator == 4 || denominator == 8) {
            cinfo.scale_num = 1;
            cinfo.scale_denom = unsigned(denominator);
        }
    }
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    const int components = cinfo.output_components;
    out.rgb.resize(std::size_t(out.width) * out.height * 3);
    std::vector<std::uint8_t>& rgb = out.rgb;
    // The row buffer belongs to libjpeg's pool and goes with it.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * components, 1);
    // Adobe writes CMYK inverted, and practically every CMYK JPEG is Adobe's.
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        const std::size_t y = cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, row, 1);
        std::uint8_t* dst = rgb.data() + y * std::size_t(out.width) * 3;
        if (components == 3) {
            std::memcpy(dst, row[0], std::size_t(out.width) * 3);
        } else if (components == 4) {
            for (int x = 0; x < out.width; ++x) {
                const std::uint8_t* p = row[0] + x * 4;
                const unsigned k = inverted ? p[3] : 255u - p[3];
                for (int c = 0; c < 3; ++c) {
                    const unsigned v = inverted ? p[c] : 255u - p[c];
                    dst[x * 3 + c] = std::uint8_t((v * k + 127) / 255);
                }
            }
        } else {
            for (int x = 0; x < out.width; ++x)
                dst[x * 3] = dst[x * 3 + 1] = dst[x * 3 + 2] = row[0][x];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Turns the decoded picture upright as its EXIF orientation asks.
RgbImage orient(RgbImage in, int orientation) {
    if (orientation <= 1 || orientation > 8) return in;
    const bool turned = orientation >= 5;
    RgbImage out;
    out.width = turned ? in.height : in.width;
    out.height = turned ? in.width : in.height;
    out.rgb.resize(in.rgb.size());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2:
                sx = in.width - 1 - x;
                break;
            case 3:
                sx = in.width - 1 - x;
                sy = in.height - 1 - y;
                break;
            case 4:
                sy = in.height - 1 - y;
                break;
            case 5:
                sx = y;
                sy = x;
                break;
            case 6:
                sx = y;
                sy = in.height - 1 - x;
                break;
            case 7:
                sx = in.width - 1 - y;
                sy = in.height - 1 - x;
                break;
            case 8:
                sx = in.width - 1 - y;
                sy = x;
                break;
            }
            std::memcpy(&out.rgb[(std::size_t(y) * out.width + x) * 3],
                        &in.rgb[(std::size_t(sy) * in.width + sx) * 3], 3);
        }
    return out;
}

} // namespace

LoadedImage loadImage(const std::filesystem::path& path, const ShrinkChooser& shrink) {
    const std::string name = path.string();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw Error(name + ": is a folder, not an image");
    FilePtr file(std::fopen(name.c_str(), "rb"));
    if (!file) throw Error(name + ": cannot open: " + std::strerror(errno));
    std::uint8_t magic[8] = {};
    const std::size_t got = std::fread(magic, 1, sizeof magic, file.get());
    std::rewind(file.get());

    LoadedImage loaded;
    std::string message;
    if (got == 8 && pngio::isPng(magic)) {
        file.reset();
        pngio::Bytes bytes;
        if (!pngio::readFile(name, bytes, message)) throw Error(name + ": " + message);
        PngDecoded png;
        if (!decodePng(bytes, png, message)) throw Error(name + ": damaged PNG: " + message);
        if (png.width == 0 || png.height == 0) throw Error(name + ": empty picture");
        loaded.record = recordFromPng(png);
        if (png.indexed) {
            // An indexed PNG kept for its chunk but no longer matching it.
            RgbImage image{png.width, png.height, std::vector<std::uint8_t>(png.pixels.size() * 3)};
            for (std::size_t i = 0; i < png.pixels.size(); ++i) {
                const std::size_t e = png.pixels[i];
                const pngio::Colour c = e < png.plte.size() ? png.plte[e] : pngio::Colour{};
                image.rgb[i * 3] = c.red;
                image.rgb[i * 3 + 1] = c.green;
                image.rgb[i * 3 + 2] = c.blue;
            }
            loaded.image = std::move(image);
        } else {
            loaded.image = RgbImage{png.width, png.height, std::move(png.pixels)};
        }
        return loaded;
    }
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
        JpegDecoded jpeg;
        if (!decodeJpeg(file.get(), jpeg, shrink, message))
            throw Error(name + ": damaged JPEG: " + message);
        if (jpeg.width == 0 || jpeg.height == 0) throw Error(name + ": empty picture");
        loaded.image =
            orient(RgbImage{jpeg.width, jpeg.height, std::move(jpeg.rgb)}, jpeg.orientation);
        return loaded;
    }
    if (got == 0) throw Error(name + ": empty file, not an image");
    throw Error(name + ": not a PNG or JPEG image");
}

std::vector<std::uint8_t> encodeRecordPng(const Record& record) {
    pngio::IndexedImage image{
        PhotoWidth, PhotoHeight, {record.pixels.begin(), record.pixels.end()}, {}};
    for (std::size_t e = 0; e < 256; ++e)
        image.palette.push_back({dacTo8(record.palette[e * 3]), dacTo8(record.palette[e * 3 + 1]),
                                 dacTo8(record.palette[e * 3 + 2])});
    pngio::Chunk chunk{RecordChunkType, {}};
    chunk.data.insert(chunk.data.end(), record.header.begin(), record.header.end());
    chunk.data.insert(chunk.data.end(), record.palette.begin(), record.palette.end());
    std::vector<std::uint8_t> out;
    std::string message;
    if (!pngio::encodeIndexed(image, out, message, chunk))
        throw Error("cannot encode PNG: " + message);
    return out;
}

std::vector<std::uint8_t> encodeRgbPng(const RgbImage& image) {
    std::vector<std::uint8_t> out;
    std::string message;
    if (!pngio::encodeRgb({image.width, image.height, image.rgb}, out, message))
        throw Error("cannot encode PNG: " + message);
    return out;
}

RgbImage renderRecord(const Record& record) {
    RgbImage image{PhotoWidth, PhotoHeight, std::vector<std::uint8_t>(PixelCount * 3)};
    for (std::size_t i = 0; i < PixelCount; ++i)
        for (int c = 0; c < 3; ++c)
            image.rgb[i * 3 + c] = dacTo8(record.palette[std::size_t(record.pixels[i]) * 3 + c]);
    return image;
}

} // namespace vlt
