#include "host/notice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace host;

namespace {
constexpr int64_t Second = 1'000'000'000;
}

TEST(Notice, ShowsForTwoSecondsThenFadesOut) {
    Notice notice;
    EXPECT_EQ(notice.opacity(0), 0);
    notice.show("paused", 10 * Second);
    EXPECT_EQ(notice.opacity(10 * Second), Notice::Opaque);
    EXPECT_EQ(notice.opacity(12 * Second - 1), Notice::Opaque);
    int before = Notice::Opaque;
    for (int64_t t = 12 * Second; t < 12 * Second + Notice::FadeNanoseconds; t += Second / 50) {
        const int opacity = notice.opacity(t);
        EXPECT_GT(opacity, 0) << t;
        EXPECT_LE(opacity, before) << t;
        before = opacity;
    }
    EXPECT_LT(before, Notice::Opaque / 4);
    EXPECT_EQ(notice.opacity(12 * Second + Notice::FadeNanoseconds), 0);

    // A new notice starts afresh; time that did not count moves the fade on.
    notice.show("saved vellorum-0003.png", 20 * Second);
    notice.delay(5 * Second);
    EXPECT_EQ(notice.opacity(26 * Second), Notice::Opaque);
    EXPECT_EQ(notice.opacity(28 * Second), 0);

    notice.show("lasting", 0, true);
    EXPECT_EQ(notice.opacity(3600 * Second), Notice::Opaque);
    notice.clear();
    EXPECT_EQ(notice.opacity(0), 0);
}

// The notice is drawn inside its rectangle only (the window host scales those
// rows again before each drawing), cut to the picture, and grows with it.
TEST(Notice, DrawsInsideItsRectangleOnly) {
    struct Case {
        const char* text;
        int width, height;
    };
    const Case cases[] = {
        {"saved vellorum-0003.png", 640, 480},
        {"saved vellorum-0003.png", 1280, 960},
        {"cannot write /a/very/long/folder/name/that/does/not/fit/vellorum-0001.png", 320, 240},
        {"x", 20, 20}, // no room at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " in " << c.width << "x" << c.height);
        const int pitch = c.width + 3;
        std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * c.height, 0x406080);
        const Rect rect = noticeRect(c.text, c.width, c.height);
        drawNotice(c.text, Notice::Opaque, pixels.data(), pitch, c.width, c.height);
        int changed = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < pitch; ++x) {
                const bool inside = x >= rect.x && x < rect.x + rect.width && y >= rect.y &&
                                    y < rect.y + rect.height;
                const uint32_t pixel = pixels[static_cast<size_t>(y) * pitch + x];
                if (!inside) {
                    ASSERT_EQ(pixel, 0x406080u) << x << "," << y;
                }
                if (pixel != 0x406080u) ++changed;
            }
        }
        if (c.width < 40) {
            EXPECT_EQ(rect.width * rect.height, 0);
            continue;
        }
        EXPECT_LE(rect.x + rect.width, c.width);
        EXPECT_EQ(changed, rect.width * rect.height); // the box darkens what it covers
        EXPECT_EQ(rect.height, (16 + 8) * std::max(1, c.height / 480));
    }

    // At opacity 0 nothing is touched.
    std::vector<uint32_t> pixels(640 * 480, 0x406080);
    drawNotice("paused", 0, pixels.data(), 640, 640, 480);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x406080u), 640 * 480);
}
