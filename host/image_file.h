// Pictures on disk: 8-bit RGB PNG files at the picture's own resolution, the
// format of frames, shots and screenshots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct Picture;
}

namespace host {

// The picture as PNG bytes.
bool encodePng(const platform::Picture& picture, std::vector<uint8_t>& png, std::string& error);

// Writes the picture; on failure returns false and says why in `error`.
bool writePng(const std::string& path, const platform::Picture& picture, std::string& error);

// Any PNG, turned into 0x00RRGGBB pixels (alpha dropped).
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};
bool readPng(const std::string& path, DecodedImage& image, std::string& error);

} // namespace host
