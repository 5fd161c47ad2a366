// The photo file's record, the one layout the program reads, vlt writes and
// the data chunk sits behind: a 10-byte header, the 256-colour palette of
// 6-bit levels, then the 320x200 pixels, row by row. Photo n is record n - 1.
#pragma once
#include <cstdint>

namespace data {

inline constexpr uint32_t PhotoWidth = 320;
inline constexpr uint32_t PhotoHeight = 200;
inline constexpr uint32_t PhotoHeaderBytes = 10;
inline constexpr uint32_t PhotoPaletteBytes = 768;
inline constexpr uint32_t PhotoPixelBytes = PhotoWidth * PhotoHeight;
inline constexpr uint32_t PhotoPaletteOffset = PhotoHeaderBytes;
inline constexpr uint32_t PhotoPixelOffset = PhotoHeaderBytes + PhotoPaletteBytes;
inline constexpr uint32_t PhotoRecordBytes = PhotoPixelOffset + PhotoPixelBytes;
static_assert(PhotoRecordBytes == 64778);

} // namespace data
