// The window host's notices: a line such as "saved vellorum-0003.png" or
// "paused", drawn over the scaled picture in the window only. The machine's
// video memory never sees them, so frames and screenshots stay exactly what
// the program drew. A notice shows for two seconds, then fades out.
#pragma once
#include "host/scaler.h"

#include <cstdint>
#include <string>

namespace host {

// Notices go in the picture's top left corner, or its bottom left one.
enum class NoticePlace { Top, Bottom };

class Notice {
  public:
    static constexpr int64_t ShownNanoseconds = 2'000'000'000;
    static constexpr int64_t FadeNanoseconds = 500'000'000;
    static constexpr int Opaque = 256;

    // Shows `text` from `now` (nanoseconds, any clock), in place of what was
    // shown before. A lasting notice does not fade; it stays until replaced
    // or cleared.
    void show(std::string text, int64_t now, bool lasting = false,
              NoticePlace place = NoticePlace::Top);
    void clear() { text_.clear(); }
    // Moves the notice's timing on by `nanoseconds` (time that did not count).
    void delay(int64_t nanoseconds) { shownAt_ += nanoseconds; }

    const std::string& text() const { return text_; }
    NoticePlace place() const { return place_; }
    // 0 (gone) .. Opaque, in a few steps so that a fade redraws only when it shows.
    int opacity(int64_t now) const;

  private:
    std::string text_;
    int64_t shownAt_ = 0;
    bool lasting_ = false;
    NoticePlace place_ = NoticePlace::Top;
};

// Where the notice of `text` goes in a picture of width x height, in glyphs
// of 8x16 enlarged with the picture. Empty for no text.
Rect noticeRect(const std::string& text, int width, int height,
                NoticePlace place = NoticePlace::Top);

// Draws the notice over `target` (0x00RRGGBB, rows `pitch` pixels apart,
// width x height), blended at `opacity`; what does not fit is cut off.
// Touches no pixel outside noticeRect().
void drawNotice(const std::string& text, int opacity, uint32_t* target, int pitch, int width,
                int height, NoticePlace place = NoticePlace::Top);

} // namespace host
