#include "vlt/quantise.h"

#include <memory>

#include <dlfcn.h>
#include <libimagequant.h>

namespace vlt {

namespace {

struct AttrFree {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
};
struct ImageFree {
    void operator()(liq_image* p) const { liq_image_destroy(p); }
};
struct ResultFree {
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

void require(liq_error status, const char* what) {
    if (status != LIQ_OK) throw Error(std::string("quantisation failed: ") + what);
}

// libimagequant runs its loops on an OpenMP team of one thread per processor.
// Photos are quantised one per job already, and a team started under a
// memory limit that cannot start its threads ends the process with a line
// of its own: each job's team is this thread alone. The OpenMP runtime is
// libimagequant's dependency, not ours, so it is looked up where it is.
void quantiseOnThisThreadOnly() {
    thread_local bool done = false;
    if (done) return;
    done = true;
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        set(1);
}

} // namespace

Record quantisePhoto(const RgbImage& photo, const StripScheme& scheme,
                     const std::array<std::uint8_t, HeaderSize>& header,
                     const QuantiseSettings& settings) {
    if (photo.width != PhotoWidth || photo.height != PhotoHeight)
        throw Error("quantisation needs a 320x200 picture");
    quantiseOnThisThreadOnly();

    std::vector<std::uint8_t> rgba(PixelCount * 4);
    for (std::size_t i = 0; i < PixelCount; ++i) {
        rgba[i * 4] = photo.rgb[i * 3];
        rgba[i * 4 + 1] = photo.rgb[i * 3 + 1];
        rgba[i * 4 + 2] = photo.rgb[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }

    std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    if (!attr) throw Error("quantisation failed: out of memory");
    require(liq_set_max_colors(attr.get(), PhotoColourCount), "colour count");
    require(liq_set_speed(attr.get(), settings.speed), "speed");
    // Two bits of posterisation rounds every palette colour to what a 6-bit
    // DAC can show, (v << 2) | (v >> 4) of its 6-bit value v; the remap and its
    // dithering then work against the colours the screen really shows.
    require(liq_set_min_posterization(attr.get(), 2), "posterisation");

    std::unique_ptr<liq_image, ImageFree> image(
        liq_image_create_rgba(attr.get(), rgba.data(), PhotoWidth, PhotoHeight, 0));
    if (!image) throw Error("quantisation failed: cannot take the picture");
    liq_result* rawResult = nullptr;
    require(liq_image_quantize(image.get(), attr.get(), &rawResult), "no palette found");
    std::unique_ptr<liq_result, ResultFree> result(rawResult);
    require(liq_set_dithering_level(result.get(), settings.dithering), "dithering level");

    Record record;
    record.header = header;
    require(liq_write_remapped_image(result.get(), image.get(), record.pixels.data(), PixelCount),
            "remapping");
    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned i = 0; i < palette->count; ++i) {
        const std::size_t e = (FirstPhotoEntry + i) * 3;
        record.palette[e] = std::uint8_t(palette->entries[i].r >> 2);
        record.palette[e + 1] = std::uint8_t(palette->entries[i].g >> 2);
        record.palette[e + 2] = std::uint8_t(palette->entries[i].b >> 2);
    }
    for (auto& p : record.pixels)
        p = std::uint8_t(p + FirstPhotoEntry);
    applyStripScheme(record, scheme);
    return record;
}

} // namespace vlt
