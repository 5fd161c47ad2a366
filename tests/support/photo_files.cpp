#include "support/photo_files.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace test {

uint8_t plainLevel(int n, int e, int c) {
    const int levels[3] = {e % 64, n % 64, 63 - e % 64};
    return static_cast<uint8_t>(levels[c]);
}

uint8_t pixelOf(int photo) {
    return static_cast<uint8_t>(100 + photo);
}

Bytes photoFile(int records, const PhotoLevel& level) {
    Bytes file(PhotoRecordBytes * static_cast<size_t>(records), 0);
    for (int n = 1; n <= records; ++n) {
        uint8_t* record = &file[PhotoRecordBytes * static_cast<size_t>(n - 1)];
        const std::string header = "photo " + std::to_string(n);
        std::memcpy(record, header.data(), std::min<size_t>(header.size(), PhotoPaletteOffset));
        for (int e = 0; e < 256; ++e)
            for (int c = 0; c < 3; ++c)
                record[PhotoPaletteOffset + 3 * static_cast<size_t>(e) + static_cast<size_t>(c)] =
                    level(n, e, c);
        std::memset(record + PhotoPixelOffset, pixelOf(n), PhotoRecordBytes - PhotoPixelOffset);
    }
    return file;
}

Bytes randomPhotoFile(std::mt19937& random, int records, bool wildPalettes) {
    Bytes file(PhotoRecordBytes * static_cast<size_t>(records));
    for (size_t i = 0; i < file.size(); i += 4) {
        const uint32_t r = random();
        std::memcpy(&file[i], &r, std::min<size_t>(4, file.size() - i));
    }
    if (!wildPalettes)
        for (size_t n = 0; n < static_cast<size_t>(records); ++n)
            for (size_t i = PhotoPaletteOffset; i < PhotoPixelOffset; ++i)
                file[PhotoRecordBytes * n + i] &= 0x3F;
    return file;
}

} // namespace test
