#include "host/image_file.h"

#include "lib/png_io.h"
#include "platform/machine.h"

namespace host {

bool encodePng(const platform::Picture& picture, std::vector<uint8_t>& png, std::string& error) {
    // Frames are written by the thousand: the buffer stays, and speed
    // matters more than size.
    thread_local pngio::RgbImage rgb;
    rgb.width = picture.width;
    rgb.height = picture.height;
    rgb.rgb.resize(std::size_t(picture.width) * picture.height * 3);
    for (std::size_t i = 0, n = std::size_t(picture.width) * picture.height; i < n; ++i) {
        const uint32_t pixel = picture.pixels[i];
        rgb.rgb[3 * i] = uint8_t(pixel >> 16);
        rgb.rgb[3 * i + 1] = uint8_t(pixel >> 8);
        rgb.rgb[3 * i + 2] = uint8_t(pixel);
    }
    return pngio::encodeRgb(rgb, png, error, pngio::Effort::Fast);
}

bool writePng(const std::string& path, const platform::Picture& picture, std::string& error) {
    thread_local pngio::Bytes png;
    if (!encodePng(picture, png, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return pngio::writeFile(path, png, error);
}

bool readPng(const std::string& path, DecodedImage& image, std::string& error) {
    pngio::Bytes bytes;
    if (!pngio::readFile(path, bytes, error)) return false;
    pngio::RgbaImage rgba;
    if (!pngio::decodeRgba(bytes, rgba, error)) {
        error = "cannot read " + path + ": " + error;
        return false;
    }
    image.width = rgba.width;
    image.height = rgba.height;
    image.pixels.resize(std::size_t(rgba.width) * rgba.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const uint8_t* p = &rgba.rgba[4 * i];
        image.pixels[i] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    return true;
}

} // namespace host
