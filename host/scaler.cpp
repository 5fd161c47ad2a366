#include "host/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {
namespace {

// Each of `count` pixels `factor` times over.
void repeatPixels(const uint32_t* __restrict row, int count, int factor, uint32_t* __restrict out) {
    int x = 0;
#if defined(__SSE2__)
    if (factor == 2) {
        for (; x + 4 <= count; x += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x),
                             _mm_unpacklo_epi32(four, four));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 4),
                             _mm_unpackhi_epi32(four, four));
        }
    } else if (factor == 4) {
        for (; x + 4 <= count; x += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            __m128i* at = reinterpret_cast<__m128i*>(out + 4 * x);
            _mm_storeu_si128(at, _mm_shuffle_epi32(four, 0x00));
            _mm_storeu_si128(at + 1, _mm_shuffle_epi32(four, 0x55));
            _mm_storeu_si128(at + 2, _mm_shuffle_epi32(four, 0xAA));
            _mm_storeu_si128(at + 3, _mm_shuffle_epi32(four, 0xFF));
        }
    }
#endif
    uint32_t* at = out + static_cast<size_t>(x) * factor;
    for (; x < count; ++x)
        for (int k = 0; k < factor; ++k)
            *at++ = row[x];
}

// Cached stores into memory the display server has read since (a core of
// its own) wait for each line to be fetched back: asked for a couple of rows
// ahead, the lines are on their way before the stores reach them.
constexpr int PrefetchRows = 2;

void prefetchForWriting(const uint32_t* row, int width) {
    const auto* bytes = reinterpret_cast<const char*>(row);
    const size_t length = static_cast<size_t>(width) * sizeof(uint32_t);
    for (size_t at = 0; at < length; at += 64)
        __builtin_prefetch(bytes + at, 1);
}

} // namespace

// The window's pixels are read by the display server, not by us again:
// unless it reads them at once, stores that bypass the cache leave it to
// what is read next.
void Scaler::storeRow(uint32_t* __restrict out, const uint32_t* __restrict row, int width) {
#if defined(__SSE2__)
    if (stores_ == Stores::Streamed) {
        int x = 0;
        for (; x < width && (reinterpret_cast<uintptr_t>(out + x) & 15) != 0; ++x)
            out[x] = row[x];
        for (; x + 4 <= width; x += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + x),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
        for (; x < width; ++x)
            out[x] = row[x];
        streamed_ = true;
        return;
    }
#endif
    std::memcpy(out, row, static_cast<size_t>(width) * sizeof(uint32_t));
}

void Scaler::finishStores() {
#if defined(__SSE2__)
    if (streamed_) _mm_sfence();
#endif
    streamed_ = false;
}

Rect fitFourByThree(int width, int height) {
    Rect rect;
    if (width <= 0 || height <= 0) return rect;
    if (static_cast<int64_t>(width) * 3 <= static_cast<int64_t>(height) * 4) {
        rect.width = width;
        rect.height = static_cast<int>((static_cast<int64_t>(width) * 3 + 2) / 4);
    } else {
        rect.height = height;
        rect.width = static_cast<int>((static_cast<int64_t>(height) * 4 + 1) / 3);
    }
    rect.width = std::min(rect.width, width);
    rect.height = std::min(rect.height, height);
    rect.x = (width - rect.width) / 2;
    rect.y = (height - rect.height) / 2;
    return rect;
}

Rect fitWholeMultiple(int width, int height) {
    const int factor = std::min(width / 640, height / 480);
    if (factor < 1) return fitFourByThree(width, height);
    return {(width - 640 * factor) / 2, (height - 480 * factor) / 2, 640 * factor, 480 * factor};
}

int fittingScale(int requested, int width, int height) {
    // Room for the window's title bar and frame.
    const int fits = std::max(1, std::min(width / 640, (height - 48) / 480));
    return requested == 0 ? std::min(fits, 4) : std::min(requested, fits);
}

void Scaler::prepare(Axis& axis, int from, int to) {
    if (axis.from == from && axis.to == to) return;
    axis.from = from;
    axis.to = to;
    axis.taps.resize(static_cast<size_t>(to));
    axis.wholeFactor = to % from == 0 ? to / from : 0;
    // Enlarge by the whole factor first (pixels repeated), then bilinear to
    // the target size: only the seams between source pixels get blended.
    const int whole = std::max(1, to / from);
    const double enlarged = static_cast<double>(from) * whole;
    for (int i = 0; i < to; ++i) {
        double at = (i + 0.5) * enlarged / to - 0.5;
        double floorAt = std::floor(at);
        int left = static_cast<int>(floorAt);
        int first = std::clamp(left, 0, static_cast<int>(enlarged) - 1) / whole;
        int second = std::clamp(left + 1, 0, static_cast<int>(enlarged) - 1) / whole;
        uint32_t weight = static_cast<uint32_t>(std::lround((at - floorAt) * 256.0));
        if (first == second || weight == 0) {
            axis.taps[i] = {first, first, 0};
        } else if (weight >= 256) {
            axis.taps[i] = {second, second, 0};
        } else {
            axis.taps[i] = {first, second, weight};
        }
    }
}

Scaler::Rows Scaler::scale(const uint32_t* source, int sourceWidth, int sourceHeight,
                           uint32_t* target, int pitch, int width, int height, int firstRow,
                           int lastRow) {
    Rows written{height, 0};
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return {};
    if (lastRow < 0 || lastRow >= sourceHeight) lastRow = sourceHeight - 1;
    prepare(columns_, sourceWidth, width);
    prepare(rows_, sourceHeight, height);
    blendedRow_.resize(static_cast<size_t>(sourceWidth));
    wideRow_.resize(static_cast<size_t>(width));

    const Tap* lastRowTap = nullptr;
    const uint32_t* made = nullptr; // the target row last made, to repeat
    for (int y = 0; y < height; ++y) {
        uint32_t* out = target + static_cast<size_t>(y) * pitch;
        const Tap& rowTap = rows_.taps[y];
        // A row made only of source rows outside the range is left as it is.
        if ((rowTap.first < firstRow || rowTap.first > lastRow) &&
            (rowTap.second < firstRow || rowTap.second > lastRow))
            continue;
        written.first = std::min(written.first, y);
        written.end = y + 1;
        if (stores_ == Stores::Cached && y + PrefetchRows < height)
            prefetchForWriting(out + static_cast<size_t>(PrefetchRows) * pitch, width);
        if (lastRowTap == nullptr || !(rowTap == *lastRowTap)) {
            lastRowTap = &rowTap;
            // Through the cache a row is made in place, and its repeats are
            // copied from it while it is still there.
            made = makeRow(source, sourceWidth, rowTap, width,
                           stores_ == Stores::Cached ? out : wideRow_.data());
            if (made == out) continue;
        }
        storeRow(out, made, width);
    }
    finishStores();
    if (written.end == 0) written.first = 0;
    return written;
}

const uint32_t* Scaler::makeRow(const uint32_t* source, int sourceWidth, const Tap& rowTap,
                                int width, uint32_t* out) {
    const uint32_t* row = source + static_cast<size_t>(rowTap.first) * sourceWidth;
    if (rowTap.weight != 0) {
        const uint32_t* below = source + static_cast<size_t>(rowTap.second) * sourceWidth;
        for (int x = 0; x < sourceWidth; ++x)
            blendedRow_[x] = blend(row[x], below[x], rowTap.weight);
        row = blendedRow_.data();
    }
    switch (columns_.wholeFactor) {
    case 1:
        return row;
    case 0:
        for (int x = 0; x < width; ++x) {
            const Tap& tap = columns_.taps[x];
            out[x] = tap.weight == 0 ? row[tap.first]
                                     : blend(row[tap.first], row[tap.second], tap.weight);
        }
        break;
    default:
        repeatPixels(row, sourceWidth, columns_.wholeFactor, out);
        break;
    }
    return out;
}

} // namespace host
