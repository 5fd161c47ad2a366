#include "host/notice.h"

#include "host/scaler.h"
#include "platform/text_font.h"

#include <algorithm>
#include <cstddef>

namespace host {
namespace {

constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 16;
constexpr int FadeSteps = 16;

// Glyphs grow with the picture: 8x16 up to a 480-line picture, twice that at 960.
int glyphScale(int height) {
    return std::max(1, height / 480);
}

struct Layout {
    int scale = 1;
    int characters = 0; // that fit
    Rect box;
};

Layout layOut(const std::string& text, int width, int height, NoticePlace place) {
    Layout layout;
    if (text.empty() || width <= 0 || height <= 0) return layout;
    const int scale = glyphScale(height);
    const int margin = 8 * scale;
    const int padding = 4 * scale;
    const int room = (width - 2 * margin - 2 * padding) / (GlyphWidth * scale);
    layout.scale = scale;
    layout.characters = std::clamp(static_cast<int>(text.size()), 0, std::max(room, 0));
    if (layout.characters == 0) return layout;
    layout.box = {margin, margin, layout.characters * GlyphWidth * scale + 2 * padding,
                  GlyphHeight * scale + 2 * padding};
    layout.box.width = std::min(layout.box.width, width - margin);
    layout.box.height = std::min(layout.box.height, height - margin);
    if (layout.box.height <= 0) return {};
    if (place == NoticePlace::Bottom) layout.box.y = height - margin - layout.box.height;
    return layout;
}

} // namespace

void Notice::show(std::string text, int64_t now, bool lasting, NoticePlace place) {
    text_ = std::move(text);
    place_ = place;
    shownAt_ = now;
    lasting_ = lasting;
}

int Notice::opacity(int64_t now) const {
    if (text_.empty()) return 0;
    const int64_t age = now - shownAt_;
    if (lasting_ || age < ShownNanoseconds) return Opaque;
    const int64_t fading = age - ShownNanoseconds;
    if (fading >= FadeNanoseconds) return 0;
    const int64_t step = fading * FadeSteps / FadeNanoseconds; // 0..FadeSteps-1
    return static_cast<int>(Opaque * (FadeSteps - step) / (FadeSteps + 1));
}

Rect noticeRect(const std::string& text, int width, int height, NoticePlace place) {
    return layOut(text, width, height, place).box;
}

void drawNotice(const std::string& text, int opacity, uint32_t* target, int pitch, int width,
                int height, NoticePlace place) {
    const Layout layout = layOut(text, width, height, place);
    if (layout.characters == 0 || opacity <= 0) return;
    const uint32_t weight = static_cast<uint32_t>(std::min(opacity, Notice::Opaque));
    // A dark box that lets the picture show through a little, light letters.
    const uint32_t boxWeight = weight * 3 / 4;
    constexpr uint32_t Ink = 0xF0F0E8;
    const Rect& box = layout.box;
    const int scale = layout.scale;
    const int padding = 4 * scale;
    for (int y = box.y; y < box.y + box.height; ++y) {
        uint32_t* row = target + static_cast<ptrdiff_t>(y) * pitch;
        const int glyphRow = (y - box.y - padding) / scale;
        const bool inText = y >= box.y + padding && glyphRow < GlyphHeight;
        for (int x = box.x; x < box.x + box.width; ++x) {
            uint32_t pixel = blend(row[x], 0, boxWeight);
            const int column = x - box.x - padding;
            if (inText && column >= 0) {
                const int character = column / (GlyphWidth * scale);
                if (character < layout.characters) {
                    const uint8_t code = static_cast<uint8_t>(text[static_cast<size_t>(character)]);
                    const int bit = (column / scale) % GlyphWidth;
                    if ((platform::TextFont[code][glyphRow] & (0x80 >> bit)) != 0)
                        pixel = blend(row[x], Ink, weight);
                }
            }
            row[x] = pixel;
        }
    }
}

} // namespace host
