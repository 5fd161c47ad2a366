// The drawer's canvas, masks, dither and lettering.
#include "dataset/art_canvas.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace dataset::art {

namespace {

// The fonts the drawer sets its lettering in (fonts-dejavu-core).
const char* const FontFiles[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

} // namespace

// --- Masks and the canvas -------------------------------------------------

Mask Mask::box(int x0, int y0, int x1, int y1, int margin) {
    // The corners are inclusive, hence the + 1. box(2, 3, 5, 4, 10) sets 4x2 pixels in a mask
    // 24x22 large at (-8, -7). The unset border is the room that shifted() and dilated() can move
    // or grow the shape into.
    Mask m(x0 - margin, y0 - margin, x1 - x0 + 1 + 2 * margin, y1 - y0 + 1 + 2 * margin);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            m.set(x, y);
    return m;
}

// The rectangle stays where it is and only the bits move, a row span at a time, so whatever is
// pushed over an edge is lost. In a mask 10 wide, dx = 3 fills columns 3..9 from 0..6, and dx = -3
// fills 0..6 from 3..9.
Mask Mask::shifted(int dx, int dy) const {
    Mask out(left_, top_, width_, height_);
    const int x0 = std::max(0, dx), x1 = std::min(width_, width_ + dx);
    // A move by the full width or more leaves nothing to copy, and the row offsets below would
    // fall outside the row.
    if (x1 <= x0) return out;
    for (int y = std::max(0, dy); y < std::min(height_, height_ + dy); ++y)
        std::copy_n(&bits_[static_cast<size_t>(y - dy) * width_ + (x0 - dx)], x1 - x0,
                    &out.bits_[static_cast<size_t>(y) * width_ + x0]);
    return out;
}

// Each pass keeps a pixel only if its four neighbours are set too, so a 5x5 square becomes 3x3
// with r = 1. Shifting brings in zeros, so pixels on the mask's own edge are taken away as well.
Mask Mask::eroded(int r) const {
    Mask out = *this;
    for (int k = 0; k < r; ++k)
        out = out & out.shifted(1, 0) & out.shifted(-1, 0) & out.shifted(0, 1) & out.shifted(0, -1);
    return out;
}

// Joins copies of the original, not of the growing result, at each offset in the disc. The limit r
// * r + r rounds the disc out: with r = 2 it is 6, so (2, 1) at 5 is in and (2, 2) at 8 is out.
// Growth stops at the rectangle, so the margin must be at least r for a full outline.
Mask Mask::dilated(int r) const {
    Mask out = *this;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if ((dx || dy) && dx * dx + dy * dy <= r * r + r) out = out | shifted(dx, dy);
    return out;
}

// The bounds are inclusive canvas coordinates. The rectangle itself is not cut down, so the result
// can still be combined with the mask it came from.
Mask Mask::clipped(int x0, int y0, int x1, int y1) const {
    Mask out = *this;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (x + left_ < x0 || x + left_ > x1 || y + top_ < y0 || y + top_ > y1)
                out.bits_[static_cast<size_t>(y) * width_ + x] = 0;
    return out;
}

// Bits are paired by index, without a look at position. Both masks must therefore have the same
// left, top, width and height; this holds for the other two operators as well.
Mask Mask::operator&(const Mask& other) const {
    Mask out = *this;
    for (size_t i = 0; i < bits_.size(); ++i)
        out.bits_[i] = bits_[i] & other.bits_[i];
    return out;
}

Mask Mask::operator|(const Mask& other) const {
    Mask out = *this;
    for (size_t i = 0; i < bits_.size(); ++i)
        out.bits_[i] = bits_[i] | other.bits_[i];
    return out;
}

Mask Mask::operator-(const Mask& other) const {
    Mask out = *this;
    // Bits are only ever 0 or 1, so ^ 1 inverts one.
    for (size_t i = 0; i < bits_.size(); ++i)
        out.bits_[i] = bits_[i] & (other.bits_[i] ^ 1);
    return out;
}

void Canvas::fill(int x0, int y0, int x1, int y1, uint8_t c) {
    // The bounds are clipped here because at() does no checking of its own.
    for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x)
            at(x, y) = c;
}

void Canvas::paint(const Mask& mask, uint8_t c) {
    // The mask may hang over the canvas on any side. Unlike fill(), the right and bottom ends here
    // are exclusive.
    const int x0 = std::max(mask.left(), 0), x1 = std::min(mask.left() + mask.width(), width);
    const int y0 = std::max(mask.top(), 0), y1 = std::min(mask.top() + mask.height(), height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (mask.at(x, y)) at(x, y) = c;
}

IndexedImage Canvas::image() const {
    IndexedImage out;
    out.width = width;
    out.height = height;
    out.pixels = pixels_;
    return out;
}

// The fraction of `value` decides how many pixels of each 4x4 cell get the upper shade. At 2.4 the
// thresholds for Bayer entries 0 to 5 (up to 0.344) lie below 0.4, so 6 of 16 pixels take level 3
// and the rest level 2. `levels` must not be empty, or the clamp has no valid range.
uint8_t dither(double value, int x, int y, const std::vector<uint8_t>& levels) {
    static constexpr int Bayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const int top = static_cast<int>(levels.size()) - 1;
    value = std::clamp(value, 0.0, double(top));
    const int low = static_cast<int>(std::floor(value));
    // The half step keeps thresholds between 0.03 and 0.97, so a whole value never exceeds one and
    // comes out as a flat shade.
    const double threshold = (Bayer[y & 3][x & 3] + 0.5) / 16.0;
    return levels[static_cast<size_t>(value - low > threshold ? std::min(low + 1, top) : low)];
}

std::vector<double> stripFrame(const Photo& photo, int width, int height) {
    // The photo cut to the frame's shape about its centre, each frame pixel
    // the mean of the photo's pixels it covers.
    constexpr int PhotoW = 320, PhotoH = 200;
    // Takes the largest centred cut with the frame's proportions. A 100x80 frame uses the full
    // height of 200 and a width of 250, leaving 35 columns off each side; a 200x100 frame uses the
    // full width and 160 rows, leaving 20 off top and bottom.
    const double usedH = std::min(double(PhotoH), double(PhotoW) * height / width);
    const double usedW = usedH * width / height;
    const double left = (PhotoW - usedW) / 2, top = (PhotoH - usedH) / 2;
    std::vector<double> light(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        // One row's end is the next one's start, so when shrinking no photo row is counted twice.
        // When enlarging, the span can be empty, and the max() in the loops below then takes one
        // pixel anyway.
        const int sy0 = int(top + usedH * y / height), sy1 = int(top + usedH * (y + 1) / height);
        for (int x = 0; x < width; ++x) {
            const int sx0 = int(left + usedW * x / width),
                      sx1 = int(left + usedW * (x + 1) / width);
            double sum = 0;
            int count = 0;
            for (int sy = sy0; sy < std::max(sy1, sy0 + 1) && sy < PhotoH; ++sy)
                for (int sx = sx0; sx < std::max(sx1, sx0 + 1) && sx < PhotoW; ++sx) {
                    const uint8_t* c = photo.palette + 3 * photo.pixels[sy * PhotoW + sx];
                    // Weighted brightness of the 6-bit levels, so it runs from 0 to 63.
                    sum += 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
                    ++count;
                }
            light[static_cast<size_t>(y) * width + x] = sum / std::max(count, 1);
        }
    }
    // Its darkest and lightest few hundredths become the ramp's 1.3 and 6.9,
    // so that a dark photo reads as well as a light one.
    std::vector<double> sorted = light;
    std::sort(sorted.begin(), sorted.end());
    // Skips a fiftieth of the pixels at either end, so a few stray specks do not set the range.
    // With 8000 pixels these are entries 160 and 7839. The frame must have at least one pixel.
    const double low = sorted[sorted.size() / 50],
                 high = sorted[sorted.size() - 1 - sorted.size() / 50];
    // The floor of 8 keeps a nearly flat photo from being blown up to full contrast: with low 20
    // and high 22, the 22 becomes 1.3 + 5.6 * 0.25 = 2.7 rather than 6.9.
    const double span = std::max(high - low, 8.0);
    for (double& v : light)
        v = 1.3 + 5.6 * std::clamp((v - low) / span, 0.0, 1.0);
    return light;
}

// --- Lettering -----------------------------------------------------------------

Mask Ink::mask(int x, int y) const {
    // Leaves the same border as Mask::box does by default, so outlines and shadows can be made
    // from the lettering.
    Mask out(x - Mask::Margin, y - Mask::Margin, width + 2 * Mask::Margin,
             height + 2 * Mask::Margin);
    for (int yy = 0; yy < height; ++yy)
        for (int xx = 0; xx < width; ++xx)
            if (coverage[static_cast<size_t>(yy) * width + xx] >= 128) out.set(x + xx, y + yy);
    return out;
}

namespace {

// The caller owns the context returned. Pango keeps its own copy of the options, so they can be
// freed here.
PangoContext* contextWith(PangoFontMap* map, cairo_antialias_t antialias, cairo_hint_style_t hints,
                          cairo_hint_metrics_t metrics) {
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antialias);
    cairo_font_options_set_hint_style(options, hints);
    cairo_font_options_set_hint_metrics(options, metrics);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    return context;
}

} // namespace

// On any failure it stops early with fault_ set. smooth_ is made last, so ready() can test that
// one pointer to know that everything before it worked.
Typesetter::Typesetter() {
    // Only these files, and none of the machine's own fonts or settings: the
    // same letters wherever vlt runs.
    config_ = FcConfigCreate();
    for (const char* file : FontFiles) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec) ||
            !FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(file))) {
            fault_ = std::string(file) +
                     " cannot be read; the drawn art is lettered in it (Debian's "
                     "fonts-dejavu-core)";
            return;
        }
    }
    map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!map_) {
        fault_ = "Pango has no FreeType fonts";
        return;
    }
    // Must come before any font is looked up, or Pango would search the system's Fontconfig setup
    // instead.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config_);
    crisp_ = contextWith(map_, CAIRO_ANTIALIAS_NONE, CAIRO_HINT_STYLE_FULL, CAIRO_HINT_METRICS_ON);
    smooth_ =
        contextWith(map_, CAIRO_ANTIALIAS_GRAY, CAIRO_HINT_STYLE_NONE, CAIRO_HINT_METRICS_OFF);
}

// Taken down in reverse order of making. Each pointer may still be null after a constructor that
// stopped early.
Typesetter::~Typesetter() {
    if (smooth_) g_object_unref(smooth_);
    if (crisp_) g_object_unref(crisp_);
    if (map_) {
        pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(map_));
        g_object_unref(map_);
    }
    if (config_) FcConfigDestroy(config_);
}

// Lays the text out, measures it, draws it to an alpha surface and trims that to the pixels
// touched. Without fonts or text the Ink is empty; text with no visible marks, such as a space,
// also has no box but still gets an advance.
Ink Typesetter::set(const std::string& text, const Style& style) {
    Ink ink;
    if (!ready() || text.empty()) return ink;
    PangoLayout* layout = pango_layout_new(style.crisp ? crisp_ : smooth_);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "DejaVu Sans");
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in pixels, so the resolution setting has no say in it.
    pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (style.spacing != 0) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(
                                               static_cast<int>(style.spacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    if (style.wrap > 0) {
        // The wrap width applies before scaling: 200 with a scaleX of 0.5 gives lines of at most
        // about 100 pixels.
        pango_layout_set_width(layout, style.wrap * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        if (style.lines > 0) {
            // A negative height is Pango's way to give a count of lines rather than a measure.
            pango_layout_set_height(layout, -style.lines);
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
    }
    // A title taken from a folder's name need not be UTF-8.
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);

    // Measured unscaled, then drawn into a surface just larger than its ink.
    constexpr int Margin = 4;
    // Unbounded, or Pango would leave out the glyphs that fall outside it.
    cairo_surface_t* probe = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* measure = cairo_create(probe);
    pango_cairo_update_layout(measure, layout);
    PangoRectangle inked, logical;
    pango_layout_get_pixel_extents(layout, &inked, &logical);
    const int surfaceW = static_cast<int>(std::ceil(inked.width * style.scaleX)) + 2 * Margin;
    const int surfaceH = static_cast<int>(std::ceil(inked.height * style.scaleY)) + 2 * Margin;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, surfaceW, surfaceH);
    cairo_t* cr = cairo_create(surface);
    // The scales are not applied to crisp lettering but do size the surface and the advance, so
    // crisp styles need both at 1.
    if (style.crisp) {
        // Hinted glyphs on the pixel grid.
        cairo_translate(cr, Margin - inked.x, Margin - inked.y);
        pango_cairo_update_layout(cr, layout);
        pango_cairo_show_layout(cr, layout);
    } else {
        // The outlines as laid out unscaled, then stretched as a whole, so
        // that letters and the gaps between them narrow together.
        pango_cairo_layout_path(measure, layout);
        cairo_path_t* outlines = cairo_copy_path(measure);
        cairo_translate(cr, Margin, Margin);
        cairo_scale(cr, style.scaleX, style.scaleY);
        // Cairo applies the last transform first: a point is moved by the ink's corner, then
        // scaled, then set in by the margin.
        cairo_translate(cr, -inked.x, -inked.y);
        cairo_append_path(cr, outlines);
        cairo_fill(cr);
        cairo_path_destroy(outlines);
    }
    cairo_destroy(measure);
    cairo_surface_destroy(probe);
    cairo_surface_flush(surface);

    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo pads its rows, so they are stepped by stride and not by width.
    const int stride = cairo_image_surface_get_stride(surface);
    // The box starts inside out; if no pixel is touched, right stays -1 and the ink stays empty.
    int left = surfaceW, right = -1, top = surfaceH, bottom = -1;
    for (int y = 0; y < surfaceH; ++y)
        for (int x = 0; x < surfaceW; ++x)
            if (data[y * stride + x]) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right >= 0) {
        ink.width = right - left + 1;
        ink.height = bottom - top + 1;
        ink.coverage.resize(static_cast<size_t>(ink.width) * ink.height);
        for (int y = 0; y < ink.height; ++y)
            std::copy_n(data + (top + y) * stride + left, ink.width,
                        &ink.coverage[static_cast<size_t>(y) * ink.width]);
        // Where the layout's corner lies on the surface, less the trimmed columns. Ink starting 1
        // pixel into the layout gives 4 - 1 - 4 = -1, and maskAt() subtracts that to put the ink
        // at x + 1.
        ink.originX = static_cast<int>(std::lround(Margin - inked.x * style.scaleX)) - left;
        ink.originY = static_cast<int>(std::lround(Margin - inked.y * style.scaleY)) - top;
    }
    ink.advance = static_cast<int>(std::lround(logical.width * style.scaleX));
    ink.lines = pango_layout_get_line_count(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(layout);
    return ink;
}

} // namespace dataset::art
