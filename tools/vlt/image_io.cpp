#include "vlt/image_io.h"

#include "lib/folder_files.h"
#include "lib/png_io.h"
#include "lib/stop_signals.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <jpeglib.h>
#include <unistd.h>
#include <vips/vips.h>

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
    std::vector<std::uint8_t> pixels; // indices
    std::vector<pngio::Colour> plte;
    std::vector<std::uint8_t> recordChunk;
};

// An unpacked record: an 8-bit palette PNG with our chunk and no
// transparency. Anything else is a photo like any other.
bool isRecordPng(const pngio::Header& header) {
    return header.colourType == pngio::ColourType::Palette && header.bitDepth == 8 &&
           header.width == PhotoWidth && header.height == PhotoHeight;
}

bool decodeRecordPng(const pngio::Bytes& bytes, PngDecoded& out, std::string& message) {
    if (auto chunk = pngio::findChunk(bytes, RecordChunkType)) out.recordChunk = std::move(*chunk);
    if (out.recordChunk.empty() || pngio::findChunk(bytes, {'t', 'R', 'N', 'S'})) return false;
    pngio::IndexedImage image;
    if (!pngio::decodeIndexed(bytes, image, message)) return false;
    out.indexed = true;
    out.width = image.width;
    out.height = image.height;
    out.pixels = std::move(image.indices);
    out.plte = std::move(image.palette);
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

// ---- everything else: libvips ---------------------------------------------

struct ImageRef {
    VipsImage* image = nullptr;
    ImageRef() = default;
    explicit ImageRef(VipsImage* i) : image(i) {}
    ImageRef(const ImageRef&) = delete;
    ImageRef& operator=(const ImageRef&) = delete;
    ~ImageRef() {
        if (image != nullptr) g_object_unref(image);
    }
    // Replaces the image with the result of a vips operation on it.
    void operator=(VipsImage* next) {
        if (image != nullptr) g_object_unref(image);
        image = next;
    }
};

// libvips keeps its complaints in one buffer for the whole process, and
// some faults never fail the call that met them: a JPEG's decoder may warn
// only at its last rows, after libvips has handed out every pixel (so
// fail_on misses it), and a buffer libvips could not allocate leaves its
// rows unfilled while the region still reports success. Whoever empties the
// buffer counts what it held. A JPEG during whose decoding the count of
// JPEG warnings moved is read once more by libjpeg itself, every warning
// fatal (checkJpeg); a picture during whose decoding memory ran out is
// refused, since its pixels cannot be trusted.
std::atomic<std::uint64_t> jpegWarningsSeen{0};
std::atomic<std::uint64_t> allocationFailuresSeen{0};

// libvips says "out of memory" of its own buffers; libpng, whose complaints
// libvips passes on as warnings only, says "insufficient memory" and then
// fails the read as a plain "libpng read error".
bool tellsOfMemoryRunningOut(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("out of memory") != std::string::npos ||
           lower.find("insufficient memory") != std::string::npos;
}

std::string takeVipsErrors() {
    char* text = vips_error_buffer_copy();
    std::string errors = text != nullptr ? text : "";
    g_free(text);
    if (errors.find("VipsJpeg: ") != std::string::npos) ++jpegWarningsSeen;
    if (tellsOfMemoryRunningOut(errors)) ++allocationFailuresSeen;
    return errors;
}

void startVips() {
    static std::once_flag started;
    static std::string failure;
    std::call_once(started, [] {
        // What libvips would print itself (a module it could not load, a
        // file it did not like) reaches the user as our own message naming
        // the file, or not at all; a warning that memory ran out is counted.
        for (const char* domain : {"VIPS", "GModule"})
            g_log_set_handler(
                domain,
                GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                               G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
                    if (message != nullptr && tellsOfMemoryRunningOut(message))
                        ++allocationFailuresSeen;
                },
                nullptr);
        if (VIPS_INIT("vlt") != 0) {
            failure = "cannot start libvips: " + takeVipsErrors();
            return;
        }
        // Photos are packed several at once already: one thread each, and
        // nothing kept once a photo is done.
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        // Only the loaders meant for files from strangers.
        vips_block_untrusted_set(TRUE);
    });
    if (!failure.empty()) throw Error(failure);
}

// The first line of libvips's complaint, without the loader's own name.
std::string vipsMessage() {
    std::string message = takeVipsErrors();
    message = message.substr(0, message.find('\n'));
    if (const std::size_t colon = message.find(": ");
        colon != std::string::npos && message.find(' ') > colon)
        message.erase(0, colon + 2);
    return message.empty() ? "unreadable picture" : message;
}

struct JpegCheck {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegCheckFailed(j_common_ptr cinfo) {
    auto* check = reinterpret_cast<JpegCheck*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, check->message);
    std::longjmp(check->jump, 1);
}

void jpegCheckMessage(j_common_ptr cinfo, int level) {
    if (level < 0) jpegCheckFailed(cinfo);
}

// Decodes the whole JPEG at an eighth of its size, the cheapest full pass
// over its data, and says what libjpeg first warned about. Only trivially
// destructible locals here: libjpeg leaves by longjmp.
bool jpegIsSound(std::FILE* file, char (&message)[JMSG_LENGTH_MAX]) {
    jpeg_decompress_struct cinfo;
    JpegCheck check;
    cinfo.err = jpeg_std_error(&check.manager);
    check.manager.error_exit = jpegCheckFailed;
    check.manager.emit_message = jpegCheckMessage;
    if (setjmp(check.jump)) {
        std::memcpy(message, check.message, sizeof message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * cinfo.output_components, 1);
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, row, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void checkJpeg(int fd, const std::string& name) {
    const int copy = ::dup(fd);
    FilePtr file(copy >= 0 && ::lseek(copy, 0, SEEK_SET) == 0 ? ::fdopen(copy, "rb") : nullptr);
    if (!file) {
        const int error = errno;
        if (copy >= 0) ::close(copy);
        throw Error(name + ": cannot read: " + std::strerror(error));
    }
    char message[JMSG_LENGTH_MAX] = {};
    if (!jpegIsSound(file.get(), message)) throw Error(name + ": damaged JPEG: " + message);
}

// A photo's file, opened once and checked to be a regular file (inside its
// folder, when it comes from one) before libvips sees a byte of it: libvips
// reads it through the descriptor only, never by its name.
class PictureFile {
  public:
    PictureFile(const std::filesystem::path& path, const std::filesystem::path& folder)
        : name_(path.string()) {
        folderfiles::Refusal refusal;
        fd_ = folderfiles::open(path, folder, refusal);
        if (fd_ < 0) {
            if (refusal.kind == folderfiles::Refusal::NotRegular)
                refusal.why = refusal.why.substr(0, refusal.why.find(", not ")) + ", not an image";
            throw Error(refusal.path + ": " + refusal.why);
        }
    }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    ~PictureFile() { ::close(fd_); }

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

    // Up to `count` bytes from `offset`.
    std::size_t readAt(std::uint8_t* into, std::size_t count, std::uint64_t offset) const {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd_, into + done, count - done, off_t(offset + done));
            if (n < 0 && errno == EINTR && stopsignals::caught() == 0) continue;
            if (n < 0) throw Error(name_ + ": cannot read: " + std::strerror(errno));
            if (n == 0) break;
            done += std::size_t(n);
        }
        return done;
    }

  private:
    std::string name_;
    int fd_ = -1;
};

// Where libvips reads a photo from: the file's descriptor, read at offsets
// of its own (nothing shares a file position), and no further once a stop
// signal came, so that Ctrl+C ends a long decode at once.
struct SourcePlace {
    int fd;
    std::int64_t position = 0;
};

gint64 readSource(VipsSourceCustom*, void* buffer, gint64 length, void* data) {
    auto* place = static_cast<SourcePlace*>(data);
    for (;;) {
        if (stopsignals::caught() != 0) return -1;
        const ssize_t n = ::pread(place->fd, buffer, std::size_t(length), off_t(place->position));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        place->position += n;
        return n;
    }
}

gint64 seekSource(VipsSourceCustom*, gint64 offset, int whence, void* data) {
    auto* place = static_cast<SourcePlace*>(data);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = place->position;
    if (whence == SEEK_END) {
        const off_t end = ::lseek(place->fd, 0, SEEK_END);
        if (end < 0) return -1;
        base = end;
    }
    if (base + offset < 0) return -1;
    place->position = base + offset;
    return place->position;
}

struct SourceRef {
    VipsSource* source = nullptr;
    explicit SourceRef(const PictureFile& file) {
        VipsSourceCustom* custom = vips_source_custom_new();
        // Freed with the source, whoever holds it last.
        auto* place = new SourcePlace{file.fd()};
        g_object_set_data_full(G_OBJECT(custom), "vlt-place", place,
                               [](gpointer p) { delete static_cast<SourcePlace*>(p); });
        g_signal_connect(custom, "read", G_CALLBACK(readSource), place);
        g_signal_connect(custom, "seek", G_CALLBACK(seekSource), place);
        source = VIPS_SOURCE(custom);
    }
    SourceRef(const SourceRef&) = delete;
    SourceRef& operator=(const SourceRef&) = delete;
    ~SourceRef() { g_object_unref(source); }
};

// The loaders vlt reads photos with, by the name libvips gives them.
const char* formatOf(const std::string& loader) {
    static const std::pair<const char*, const char*> formats[] = {
        {"VipsForeignLoadJpeg", "JPEG"}, {"VipsForeignLoadPng", "PNG"},
        {"VipsForeignLoadSpng", "PNG"},  {"VipsForeignLoadWebp", "WebP"},
        {"VipsForeignLoadTiff", "TIFF"}, {"VipsForeignLoadHeif", "HEIC"},
    };
    for (const auto& [prefix, format] : formats)
        if (loader.rfind(prefix, 0) == 0) return format;
    return nullptr;
}

} // namespace

namespace {

PictureSize readPictureSize(const PictureFile& file) {
    const std::string& name = file.name();
    startVips();
    const SourceRef source(file);
    const char* loader = vips_foreign_find_load_source(source.source);
    vips_error_clear();
    const char* format = loader != nullptr ? formatOf(loader) : nullptr;
    if (format == nullptr)
        throw Error(name + ": not a picture vlt reads (" + std::string(ReadFormats) + ")");
    // Opened by its loader's name from here on: finding the loader tries
    // every format libvips knows on the file.
    PictureSize size;
    size.format = format;
    size.loader = vips_nickname_find(g_type_from_name(loader));
    VipsImage* opened = nullptr;
    if (vips_call(size.loader.c_str(), source.source, &opened, "access", VIPS_ACCESS_SEQUENTIAL,
                  nullptr) != 0)
        throw Error(name + ": damaged " + format + ": " + vipsMessage());
    ImageRef header(opened);
    size.width = vips_image_get_width(header.image);
    size.height = vips_image_get_height(header.image);
    size.orientation = vips_image_get_orientation(header.image);
    // libvips gives an EXIF field as its value and then, in brackets, how
    // it is stored: "2026:07:14 15:42:10 (2026:07:14 15:42:10, ASCII, ...)".
    for (const char* field : {"exif-ifd2-DateTimeOriginal", "exif-ifd0-DateTime"}) {
        const char* text = nullptr;
        if (vips_image_get_typeof(header.image, field) == 0 ||
            vips_image_get_string(header.image, field, &text) != 0 || text == nullptr)
            continue;
        const std::string value = std::string(text).substr(0, 19);
        if (value.size() == 19 && value[4] == ':' && value[7] == ':' && value[10] == ' ' &&
            value.find_first_not_of("0123456789: ") == std::string::npos &&
            value.substr(0, 4) != "0000") {
            size.taken = value;
            break;
        }
    }
    vips_error_clear();
    // What the loader must hold whole: a WebP is decoded at once (and so is
    // an interlaced PNG, which the caller knows from its header), everything
    // else row by row.
    const bool whole = std::string_view(format) == "WebP";
    const std::uint64_t pixels = std::uint64_t(size.width) * std::uint64_t(size.height);
    size.wholeBytes = whole ? pixels * std::uint64_t(VIPS_IMAGE_SIZEOF_PEL(header.image)) : 0;
    return size;
}

} // namespace

PictureSize readPictureSize(const std::filesystem::path& path) {
    return readPictureSize(PictureFile(path, {}));
}

void checkPictureSize(const std::filesystem::path& path, const PictureSize& size) {
    if (size.width <= MaxPictureSide && size.height <= MaxPictureSide &&
        std::uint64_t(size.width) * std::uint64_t(size.height) <= MaxPicturePixels)
        return;
    throw Error(path.string() + ": picture of " + std::to_string(size.width) + "x" +
                std::to_string(size.height) + " is too large (at most " +
                std::to_string(MaxPicturePixels / 1'000'000) + " megapixels and " +
                std::to_string(MaxPictureSide) + " pixels a side)");
}

namespace {

// How much the JPEG decoder shrinks the picture, as the chooser allows.
int jpegShrink(const PictureSize& size, const ShrinkChooser& shrink) {
    if (std::string_view(size.format) != "JPEG" || !shrink) return 1;
    const bool turned = size.orientation >= 5;
    const int factor = shrink(turned ? size.height : size.width, turned ? size.width : size.height);
    return factor == 2 || factor == 4 || factor == 8 ? factor : 1;
}

// The whole factor that brings a picture to at most MaxDecodedPixels.
int boxShrink(std::uint64_t width, std::uint64_t height) {
    const double pixels = double(width) * double(height);
    if (pixels <= double(MaxDecodedPixels)) return 1;
    return int(std::ceil(std::sqrt(pixels / double(MaxDecodedPixels))));
}

} // namespace

std::uint64_t decodingMemory(const PictureSize& size, const ShrinkChooser& shrink) {
    // The loader's and the filters' own buffers, then the shrunk picture in
    // its copies (pipeline, upright, ours) and what framing it takes (the
    // interest of each pixel, two floats), then what cannot stream.
    const int factor = jpegShrink(size, shrink);
    const std::uint64_t width = std::uint64_t(size.width) / factor;
    const std::uint64_t height = std::uint64_t(size.height) / factor;
    const int box = boxShrink(width, height);
    const std::uint64_t held = (width / box) * (height / box);
    return (32ull << 20) + held * (3 * 3 + 2 * 4) + size.wholeBytes;
}

namespace {

// The picture upright, in sRGB, alpha laid over black. A JPEG shrinks while
// it decodes (its DCT scaling) as far as the chooser allows; anything still
// past MaxDecodedPixels is averaged down by blocks as its rows stream in.
RgbImage decodeWithVips(const PictureFile& file, const PictureSize& size,
                        const ShrinkChooser& shrink) {
    const std::string& name = file.name();
    const std::string_view format = size.format;
    // A JPEG's warnings are a damaged file here: a cut or corrupt stream
    // still decodes, its lower part grey.
    const VipsFailOn failOn = format == "JPEG" ? VIPS_FAIL_ON_WARNING : VIPS_FAIL_ON_ERROR;
    const std::uint64_t warningsBefore = jpegWarningsSeen.load();
    const std::uint64_t allocationFailuresBefore = allocationFailuresSeen.load();
    ImageRef image;
    VipsImage* opened = nullptr;
    const SourceRef source(file);
    if (const int factor = jpegShrink(size, shrink); factor > 1)
        vips_call(size.loader.c_str(), source.source, &opened, "access", VIPS_ACCESS_SEQUENTIAL,
                  "fail_on", failOn, "shrink", factor, nullptr);
    else
        vips_call(size.loader.c_str(), source.source, &opened, "access", VIPS_ACCESS_SEQUENTIAL,
                  "fail_on", failOn, nullptr);
    image = opened;
    auto fail = [&] {
        const std::string message = vipsMessage();
        // The source stopped reading: the stop is the caller's to notice.
        if (stopsignals::caught() != 0) return Error(name + ": stopped");
        if (allocationFailuresSeen.load() != allocationFailuresBefore)
            return Error(name + ": out of memory");
        return Error(name + ": damaged " + size.format + ": " + message);
    };
    if (image.image == nullptr) throw fail();
    const int factor = boxShrink(std::uint64_t(vips_image_get_width(image.image)),
                                 std::uint64_t(vips_image_get_height(image.image)));
    VipsImage* next = nullptr;
    if (factor > 1) {
        if (vips_shrink(image.image, &next, double(factor), double(factor), nullptr) != 0)
            throw fail();
        image = next;
    }
    if (vips_image_get_typeof(image.image, VIPS_META_ICC_NAME) != 0) {
        if (vips_icc_transform(image.image, &next, "srgb", "embedded", TRUE, "intent",
                               VIPS_INTENT_PERCEPTUAL, nullptr) != 0)
            throw fail();
        image = next;
    } else if (vips_image_get_interpretation(image.image) != VIPS_INTERPRETATION_sRGB ||
               vips_image_get_format(image.image) != VIPS_FORMAT_UCHAR) {
        if (vips_colourspace(image.image, &next, VIPS_INTERPRETATION_sRGB, nullptr) != 0)
            throw fail();
        image = next;
    }
    if (vips_image_hasalpha(image.image)) {
        if (vips_flatten(image.image, &next, nullptr) != 0) throw fail();
        image = next;
    }
    if (vips_image_get_bands(image.image) > 3) {
        if (vips_extract_band(image.image, &next, 0, "n", 3, nullptr) != 0) throw fail();
        image = next;
    }
    if (vips_image_get_format(image.image) != VIPS_FORMAT_UCHAR) {
        if (vips_cast_uchar(image.image, &next, nullptr) != 0) throw fail();
        image = next;
    }
    // Turning needs the whole (shrunk) picture: the stream ends here.
    if (size.orientation > 1) {
        if (!(next = vips_image_copy_memory(image.image))) throw fail();
        image = next;
        if (vips_autorot(image.image, &next, nullptr) != 0) throw fail();
        image = next;
    }
    // Read in strips on this thread: no worker threads of libvips's own
    // beside the jobs, and the pixels land in our buffer directly.
    RgbImage out;
    out.width = vips_image_get_width(image.image);
    out.height = vips_image_get_height(image.image);
    const int bands = vips_image_get_bands(image.image);
    out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
    std::unique_ptr<VipsRegion, void (*)(VipsRegion*)> region(
        vips_region_new(image.image), [](VipsRegion* r) { g_object_unref(r); });
    constexpr int StripRows = 64;
    for (int top = 0; top < out.height; top += StripRows) {
        VipsRect strip{0, top, out.width, std::min(StripRows, out.height - top)};
        if (vips_region_prepare(region.get(), &strip) != 0) throw fail();
        for (int y = top; y < top + strip.height; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region.get(), 0, y));
            std::uint8_t* to = &out.rgb[std::size_t(y) * std::size_t(out.width) * 3];
            if (bands == 3)
                std::memcpy(to, row, std::size_t(out.width) * 3);
            else
                for (int x = 0; x < out.width; ++x)
                    to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = row[x];
        }
    }
    takeVipsErrors();
    if (allocationFailuresSeen.load() != allocationFailuresBefore)
        throw Error(name + ": out of memory");
    if (format == "JPEG" && jpegWarningsSeen.load() != warningsBefore) checkJpeg(file.fd(), name);
    return out;
}

} // namespace

LoadedImage loadImage(const std::filesystem::path& path, const ShrinkChooser& shrink,
                      MemoryBudget* budget, const std::filesystem::path& folder) {
    const PictureFile file(path, folder);
    const std::string& name = file.name();
    std::uint8_t start[33] = {};
    const std::size_t got = file.readAt(start, sizeof start, 0);
    if (got == 0) throw Error(name + ": empty file, not an image");
    const std::optional<pngio::Header> pngHeader =
        pngio::readHeader(std::span<const std::uint8_t>(start, got));

    LoadedImage loaded;
    try {
        if (pngHeader && isRecordPng(*pngHeader)) {
            std::string whole;
            folderfiles::Refusal refusal;
            if (::lseek(file.fd(), 0, SEEK_SET) != 0 ||
                !folderfiles::readAll(file.fd(), MaxRecordPngBytes, whole, refusal))
                throw Error(name + ": " +
                            (refusal.kind == folderfiles::Refusal::TooLarge
                                 ? "holds more than " + folderfiles::sizeText(MaxRecordPngBytes) +
                                       ", far more than a 320x200 picture takes"
                                 : refusal.why));
            const pngio::Bytes bytes(whole.begin(), whole.end());
            std::string message;
            PngDecoded png;
            if (decodeRecordPng(bytes, png, message)) {
                loaded.record = recordFromPng(png);
                // What it shows: the record's own picture, or, when its
                // palette no longer matches the chunk, the photo to pack.
                RgbImage image{png.width, png.height,
                               std::vector<std::uint8_t>(png.pixels.size() * 3)};
                for (std::size_t i = 0; i < png.pixels.size(); ++i) {
                    const std::size_t e = png.pixels[i];
                    const pngio::Colour c = e < png.plte.size() ? png.plte[e] : pngio::Colour{};
                    image.rgb[i * 3] = c.red;
                    image.rgb[i * 3 + 1] = c.green;
                    image.rgb[i * 3 + 2] = c.blue;
                }
                loaded.image = std::move(image);
                return loaded;
            }
            if (!message.empty()) throw Error(name + ": damaged PNG: " + message);
        }
        // A PNG's own header tells its size before libvips reads a byte.
        if (pngHeader) {
            PictureSize fromHeader;
            fromHeader.width = int(std::min<std::uint32_t>(pngHeader->width, INT32_MAX));
            fromHeader.height = int(std::min<std::uint32_t>(pngHeader->height, INT32_MAX));
            checkPictureSize(path, fromHeader);
        }
        PictureSize size = readPictureSize(file);
        if (pngHeader && pngHeader->interlaced)
            size.wholeBytes = std::uint64_t(size.width) * std::uint64_t(size.height) *
                              (pngHeader->bitDepth == 16 ? 8 : 4);
        checkPictureSize(path, size);
        loaded.lease = (budget != nullptr ? *budget : processMemoryBudget())
                           .take(decodingMemory(size, shrink));
        loaded.image = decodeWithVips(file, size, shrink);
    } catch (const std::bad_alloc&) {
        throw Error(name + ": out of memory");
    }
    if (loaded.image.width == 0 || loaded.image.height == 0) throw Error(name + ": empty picture");
    return loaded;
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
