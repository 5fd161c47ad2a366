// Scaling the machine's picture into the window: kept to a 4:3 rectangle,
// centred, pixels repeated at whole scales and blended at their edges only
// otherwise (a whole-number enlargement first, then bilinear, per axis), so
// that text stays crisp at any window size.
#pragma once
#include <cstdint>
#include <vector>

namespace host {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// Two 0x00RRGGBB pixels mixed: `weight` of 256 parts of b, the rest of a.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t redBlue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8;
    const uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8;
    return (redBlue & 0xFF00FF) | (green & 0x00FF00);
}

// The largest 4:3 rectangle that fits in `width` x `height`, centred.
Rect fitFourByThree(int width, int height);

// The largest whole multiple of 640x480 that fits, centred with borders
// around it; in a window smaller than 640x480, fitFourByThree's.
Rect fitWholeMultiple(int width, int height);

// The window scale to start at on a desktop whose usable area is
// `width` x `height`: `requested` (0: as large as fits, at most 4) when
// 640x480 times it fits, else the largest that does (at least 1).
int fittingScale(int requested, int width, int height);

class Scaler {
  public:
    // How the target's rows are stored: past the cache where nobody reads
    // them soon (a window surface), or through it where the display server
    // copies them at once (the X server's shared memory).
    enum class Stores { Streamed, Cached };
    explicit Scaler(Stores stores = Stores::Streamed) : stores_(stores) {}

    // Scales the source picture to `width` x `height` pixels at `target`,
    // whose rows are `pitch` pixels apart. Both are 0x00RRGGBB. Only the
    // target rows made from source rows firstRow..lastRow are written (all by
    // default); returns the target rows written, [first, end).
    struct Rows {
        int first = 0;
        int end = 0;
    };
    Rows scale(const uint32_t* source, int sourceWidth, int sourceHeight, uint32_t* target,
               int pitch, int width, int height, int firstRow = 0, int lastRow = -1);

  private:
    struct Tap {
        int first;
        int second;
        uint32_t weight; // of `second`, 0..256
        bool operator==(const Tap&) const = default;
    };
    struct Axis {
        int from = -1;
        int to = -1;
        std::vector<Tap> taps;
        int wholeFactor = 0; // set when every tap is plain repetition
    };
    static void prepare(Axis& axis, int from, int to);
    // The target row for `rowTap`, `width` pixels, made at `out` (or the
    // source row itself when nothing changes it).
    const uint32_t* makeRow(const uint32_t* source, int sourceWidth, const Tap& rowTap, int width,
                            uint32_t* out);
    void storeRow(uint32_t* out, const uint32_t* row, int width);
    void finishStores();

    Axis columns_;
    Axis rows_;
    std::vector<uint32_t> blendedRow_;
    std::vector<uint32_t> wideRow_;
    Stores stores_;
    bool streamed_ = false;
};

} // namespace host
