// Screenshots (F12 in the window): the picture saved as the next free
// vellorum-NNNN.png in a folder. A screenshot is a new file or nothing: it
// never replaces a file already there, and a failure (a full disk, a folder
// that cannot be written) leaves no partial or empty file behind.
#pragma once
#include <cstdint>
#include <string>

namespace platform {
struct Picture;
}

namespace host {

inline constexpr int MaxScreenshotNumber = 9999;

struct ScreenshotResult {
    bool saved = false;
    std::string path;    // the file written, when saved
    std::string notice;  // short, for the screen: "saved vellorum-0003.png" or why not
    std::string message; // for standard error: the frame, the path, the reason
};

ScreenshotResult saveScreenshot(const std::string& folder, const platform::Picture& picture,
                                uint64_t frame);

} // namespace host
