// Photo files (report.vlt) of our own, written to order: plain ones whose
// every photo can be told apart on the screen, ones with palettes made by the
// test, and random ones.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>

#include "dataset/photo_record.h"
#include "support/scratch_directory.h"

namespace test {

// A record: a 10-byte header, 256 palette entries of three 6-bit levels, and
// 320x200 pixels.
inline constexpr size_t PhotoRecordBytes = data::PhotoRecordBytes;
inline constexpr size_t PhotoPaletteOffset = data::PhotoPaletteOffset;
inline constexpr size_t PhotoPixelOffset = data::PhotoPixelOffset;
inline constexpr int Photos = 73;

// The level of component c (0 red, 1 green, 2 blue) of palette entry e of photo n.
using PhotoLevel = std::function<uint8_t(int n, int e, int c)>;

// The plain palette: entry e of photo n is (e % 64, n % 64, 63 - e % 64).
uint8_t plainLevel(int n, int e, int c);

// Every pixel of photo n has this colour.
uint8_t pixelOf(int photo);

// A file of `records` records: photo n has the header "photo n", the pixels
// of pixelOf(n) and the palette of `level`.
Bytes photoFile(int records = Photos, const PhotoLevel& level = plainLevel);

// `records` records of random bytes, the palette levels kept to 0..63 unless
// `wildPalettes`.
Bytes randomPhotoFile(std::mt19937& random, int records = Photos, bool wildPalettes = false);

} // namespace test
