// What the drawer paints with: a picture of colour indices, masks the size
// of it, the ordered dither, and lettering set by Pango in DejaVu Sans.
#pragma once
#include "dataset/art.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct _FcConfig FcConfig;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;

namespace dataset::art {

// One bit a pixel over a rectangle of the canvas (at its `left`, `top`),
// empty outside it. Masks that are combined share their rectangle: a shape
// and what is made from it, kept a little larger than the shape so that its
// shadows and outlines fit.
class Mask {
  public:
    Mask(int left, int top, int width, int height)
        : left_(left), top_(top), width_(width), height_(height),
          bits_(static_cast<size_t>(width) * height, 0) {}
    // The rectangle x0..x1, y0..y1 set, in a mask `margin` larger all round.
    static Mask box(int x0, int y0, int x1, int y1, int margin = Margin);
    static constexpr int Margin = 10;

    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }

    bool at(int x, int y) const {
        x -= left_, y -= top_;
        return x >= 0 && y >= 0 && x < width_ && y < height_ &&
               bits_[static_cast<size_t>(y) * width_ + x];
    }
    void set(int x, int y) { assign(x, y, 1); }
    void clear(int x, int y) { assign(x, y, 0); }

    // The mask moved by (dx, dy): what was at p is at p + (dx, dy).
    Mask shifted(int dx, int dy) const;
    // Taken in by `r` pixels (four neighbours a step), or grown by a disc.
    Mask eroded(int r) const;
    Mask dilated(int r) const;
    // Only what lies in x0..x1, y0..y1.
    Mask clipped(int x0, int y0, int x1, int y1) const;
    Mask operator&(const Mask& other) const;
    Mask operator|(const Mask& other) const;
    Mask operator-(const Mask& other) const; // this and not the other

  private:
    void assign(int x, int y, uint8_t v) {
        x -= left_, y -= top_;
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            bits_[static_cast<size_t>(y) * width_ + x] = v;
    }
    int left_, top_, width_, height_;
    std::vector<uint8_t> bits_;
};

class Canvas {
  public:
    Canvas(int width, int height)
        : width(width), height(height), pixels_(static_cast<size_t>(width) * height, 0) {}
    const int width, height;

    uint8_t& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width + x]; }
    void put(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) at(x, y) = c;
    }
    void fill(int x0, int y0, int x1, int y1, uint8_t c); // inclusive, clipped
    void paint(const Mask& mask, uint8_t c);
    IndexedImage image() const;

  private:
    std::vector<uint8_t> pixels_;
};

// The shade at `value` (0 .. levels-1, fractional) of `levels`: between two
// neighbours the 4x4 Bayer threshold at (x, y) picks the lower or upper.
uint8_t dither(double value, int x, int y, const std::vector<uint8_t>& levels);

// A photo's frame of the film strip, `width` x `height` levels of the
// menu's ramp (0..7), its light stretched over the ramp's middle.
std::vector<double> stripFrame(const Photo& photo, int width, int height);

struct Style {
    double size = 12; // pixels
    bool bold = false;
    double spacing = 0; // between letters, pixels
    double scaleX = 1, scaleY = 1;
    bool crisp = false; // hinted and not antialiased, for small lettering
    int wrap = 0;       // the widest it may be, pixels; 0: unbounded
    int lines = 0;      // with `wrap`: at most this many, the last cut short with "..."
};

// Lettering set: its coverage in the box of its ink.
struct Ink {
    int width = 0, height = 0;
    int originX = 0, originY = 0; // the layout's top left, from the ink box's
    int advance = 0;              // the layout's width
    int lines = 1;
    std::vector<uint8_t> coverage; // 0..255

    // Where it covers half a pixel or more, its ink box's top left at (x, y).
    Mask mask(int x, int y) const;
    // The same, with the layout's top left at (x, y): lines of small
    // lettering share their baseline whatever their letters.
    Mask maskAt(int x, int y) const { return mask(x - originX, y - originY); }
};

class Typesetter {
  public:
    Typesetter();
    ~Typesetter();
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    bool ready() const { return smooth_ != nullptr; }
    const std::string& fault() const { return fault_; }
    Ink set(const std::string& text, const Style& style);

  private:
    FcConfig* config_ = nullptr;
    PangoFontMap* map_ = nullptr;
    PangoContext* smooth_ = nullptr;
    PangoContext* crisp_ = nullptr;
    std::string fault_;
};

} // namespace dataset::art
