#include "vlt/image_io.h"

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
#include <png.h>

namespace vlt {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// ---- PNG -------------------------------------------------------------------

struct PngDecoded {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> pixels; // RGB, or indices when `indexed`
    std::vector<png_color> plte;
    std::vector<std::uint8_t> recordChunk;
    std::vector<png_bytep> rows; // here, not on the decoder's stack: see decodePng
};

void pngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message;
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Only trivially destructible locals live in this frame: libpng leaves it
// by longjmp on damaged data.
bool decodePng(std::FILE* file, PngDecoded& out, std::string& message) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, pngError, pngWarning);
    if (!png) {
        message = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        message = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS,
                                reinterpret_cast<png_const_bytep>(RecordChunkName), 1);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width > 65535 || height > 65535 || std::uint64_t(width) * height > 200'000'000)
        png_error(png, "picture too large");
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    out.width = int(width);
    out.height = int(height);

    png_unknown_chunkp chunks = nullptr;
    const int chunkCount = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < chunkCount; ++i)
        if (std::memcmp(chunks[i].name, RecordChunkName, 4) == 0)
            out.recordChunk.assign(chunks[i].data, chunks[i].data + chunks[i].size);

    out.indexed = colourType == PNG_COLOR_TYPE_PALETTE && bitDepth == 8 &&
                  !out.recordChunk.empty() && !png_get_valid(png, info, PNG_INFO_tRNS);
    if (out.indexed) {
        png_colorp plte = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &plte, &count);
        out.plte.assign(plte, plte + count);
    } else {
        // Everything else becomes RGBA 8-bit; alpha is laid over black below.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::uint8_t>& data = out.pixels;
    data.resize(rowBytes * height);
    out.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        out.rows[y] = data.data() + y * rowBytes;
    png_read_image(png, out.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    if (!out.indexed) {
        std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
        for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i) {
            const std::uint8_t* p = &data[i * 4];
            const unsigned a = p[3];
            for (int c = 0; c < 3; ++c)
                rgb[i * 3 + c] = std::uint8_t((p[c] * a + 127) / 255);
        }
        data.swap(rgb);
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
        const png_color& c = png.plte[e];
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

// ---- writing ---------------------------------------------------------------

void pngWriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void pngFlush(png_structp) {}

// Writing to memory fails only when memory runs out; libpng then aborts
// through its error handler, which we turn into an exception-free failure.
bool encodePng(std::vector<std::uint8_t>& out, int width, int height, bool indexed,
               const png_color* plte, const std::uint8_t* chunk, const std::uint8_t* pixels,
               std::string& message) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, pngWriteData, pngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        png_set_PLTE(png, info, plte, 256);
        png_unknown_chunk unknown{};
        std::memcpy(unknown.name, RecordChunkName, 5);
        unknown.data = const_cast<png_bytep>(chunk);
        unknown.size = RecordChunkSize;
        unknown.location = PNG_HAVE_PLTE;
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS,
                                    reinterpret_cast<png_const_bytep>(RecordChunkName), 1);
        png_set_unknown_chunks(png, info, &unknown, 1);
    }
    png_write_info(png, info);
    const std::size_t rowBytes = std::size_t(width) * (indexed ? 1 : 3);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + std::size_t(y) * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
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
    if (got == 8 && png_sig_cmp(magic, 0, 8) == 0) {
        PngDecoded png;
        if (!decodePng(file.get(), png, message)) throw Error(name + ": damaged PNG: " + message);
        if (png.width == 0 || png.height == 0) throw Error(name + ": empty picture");
        loaded.record = recordFromPng(png);
        if (png.indexed) {
            // An indexed PNG kept for its chunk but no longer matching it.
            RgbImage image{png.width, png.height, std::vector<std::uint8_t>(png.pixels.size() * 3)};
            for (std::size_t i = 0; i < png.pixels.size(); ++i) {
                const std::size_t e = png.pixels[i];
                const png_color c = e < png.plte.size() ? png.plte[e] : png_color{0, 0, 0};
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
    png_color plte[256];
    for (std::size_t e = 0; e < 256; ++e)
        plte[e] = png_color{dacTo8(record.palette[e * 3]), dacTo8(record.palette[e * 3 + 1]),
                            dacTo8(record.palette[e * 3 + 2])};
    std::uint8_t chunk[RecordChunkSize];
    std::copy(record.header.begin(), record.header.end(), chunk);
    std::copy(record.palette.begin(), record.palette.end(), chunk + HeaderSize);
    std::vector<std::uint8_t> out;
    std::string message;
    if (!encodePng(out, PhotoWidth, PhotoHeight, true, plte, chunk, record.pixels.data(), message))
        throw Error("cannot encode PNG: " + message);
    return out;
}

std::vector<std::uint8_t> encodeRgbPng(const RgbImage& image) {
    std::vector<std::uint8_t> out;
    std::string message;
    if (!encodePng(out, image.width, image.height, false, nullptr, nullptr, image.rgb.data(),
                   message))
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
