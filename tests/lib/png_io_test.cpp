#include "lib/png_io.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <numeric>
#include <random>

namespace {

using pngio::Bytes;

pngio::RgbImage noise(int width, int height) {
    std::mt19937 random(7);
    pngio::RgbImage image{width, height, Bytes(std::size_t(width) * height * 3)};
    for (auto& v : image.rgb)
        v = std::uint8_t(random());
    return image;
}

// Every chunk's CRC, as a strict reader checks it.
bool chunksAreSound(const Bytes& png) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length =
            std::uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (at + 12 + length > png.size()) return false;
        const std::uint32_t stored = std::uint32_t(png[at + 8 + length]) << 24 |
                                     png[at + 9 + length] << 16 | png[at + 10 + length] << 8 |
                                     png[at + 11 + length];
        if (crc32(0, &png[at + 4], uInt(4 + length)) != stored) return false;
        if (std::memcmp(&png[at + 4], "IEND", 4) == 0) return at + 12 == png.size();
        at += 12 + length;
    }
    return false;
}

TEST(PngIo, RgbComesBackExactlyAtEitherEffort) {
    const pngio::RgbImage picture = noise(97, 31);
    for (const auto effort : {pngio::Effort::Small, pngio::Effort::Fast}) {
        Bytes png;
        std::string error;
        ASSERT_TRUE(pngio::encodeRgb(picture, png, error, effort)) << error;
        const auto header = pngio::readHeader(png);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->width, 97u);
        EXPECT_EQ(header->height, 31u);
        EXPECT_EQ(header->bitDepth, 8);
        EXPECT_EQ(header->colourType, pngio::ColourType::Rgb);

        pngio::RgbaImage back;
        ASSERT_TRUE(pngio::decodeRgba(png, back, error)) << error;
        ASSERT_EQ(back.width, 97);
        ASSERT_EQ(back.height, 31);
        ASSERT_EQ(back.rgba.size(), picture.rgb.size() / 3 * 4);
        for (std::size_t i = 0; i < picture.rgb.size() / 3; ++i) {
            ASSERT_EQ(0, std::memcmp(&back.rgba[4 * i], &picture.rgb[3 * i], 3)) << "pixel " << i;
            ASSERT_EQ(back.rgba[4 * i + 3], 255);
        }
    }
}

// The records and the build's pictures depend on it: what the indices mean
// is the palette's order, duplicates and all, at every depth the writer uses.
TEST(PngIo, IndexedKeepsIndicesAndPaletteOrder) {
    struct Case {
        int entries;
        int depth;
    };
    for (const Case c : {Case{2, 1}, Case{4, 2}, Case{16, 4}, Case{17, 8}, Case{256, 8}}) {
        SCOPED_TRACE(c.entries);
        pngio::IndexedImage picture{33, 9, Bytes(33 * 9), {}};
        for (std::size_t i = 0; i < picture.indices.size(); ++i)
            picture.indices[i] = std::uint8_t((i * 7 + i / 33) % std::size_t(c.entries));
        // Falling greys, with the last entry a copy of the first, so that a
        // reader which sorted or merged entries would show.
        for (int e = 0; e < c.entries; ++e) {
            const auto v = std::uint8_t(255 - e);
            picture.palette.push_back({v, std::uint8_t(v / 2), std::uint8_t(e)});
        }
        picture.palette.back() = picture.palette.front();
        const pngio::Chunk chunk{{'v', 'l', 'Q', 'x'}, {1, 2, 3, 250}};

        Bytes png;
        std::string error;
        ASSERT_TRUE(pngio::encodeIndexed(picture, png, error, chunk)) << error;
        EXPECT_TRUE(chunksAreSound(png));
        const auto header = pngio::readHeader(png);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->colourType, pngio::ColourType::Palette);
        EXPECT_EQ(header->bitDepth, c.depth);
        EXPECT_EQ(pngio::findChunk(png, chunk.type), chunk.data);
        EXPECT_FALSE(pngio::findChunk(png, {'t', 'R', 'N', 'S'}));

        pngio::IndexedImage back;
        ASSERT_TRUE(pngio::decodeIndexed(png, back, error)) << error;
        EXPECT_EQ(back.width, 33);
        EXPECT_EQ(back.height, 9);
        EXPECT_EQ(back.indices, picture.indices);
        EXPECT_EQ(back.palette, picture.palette);
    }
}

TEST(PngIo, DamagedFilesAreRefusedWithAReason) {
    Bytes good;
    std::string error;
    ASSERT_TRUE(pngio::encodeRgb(noise(64, 64), good, error));
    Bytes indexedGood;
    ASSERT_TRUE(pngio::encodeIndexed({2, 1, {0, 1}, {{0, 0, 0}, {9, 9, 9}}}, indexedGood, error));

    Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    Bytes flipped = good;
    flipped[good.size() / 2] ^= 0x40; // inside the pixel data: its CRC no longer holds
    Bytes headerOnly(good.begin(), good.begin() + 33);
    const std::string text = "this is not a picture at all";
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut in the pixel data", cut},
        {"a changed byte", flipped},
        {"header and nothing more", headerOnly},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"text", Bytes(text.begin(), text.end())},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pngio::RgbaImage rgba;
        pngio::IndexedImage indexed;
        error.clear();
        EXPECT_FALSE(pngio::decodeRgba(c.bytes, rgba, error));
        EXPECT_FALSE(error.empty());
        error.clear();
        EXPECT_FALSE(pngio::decodeIndexed(c.bytes, indexed, error));
        EXPECT_FALSE(error.empty());
    }
    // The chunk walk stops where the file is cut.
    EXPECT_FALSE(pngio::findChunk(cut, {'I', 'E', 'N', 'D'}));
    EXPECT_TRUE(pngio::findChunk(good, {'I', 'E', 'N', 'D'}));
    // True colour is not read as indices; an indexed file reads as colours.
    pngio::IndexedImage indexed;
    EXPECT_FALSE(pngio::decodeIndexed(good, indexed, error));
    EXPECT_EQ(error, "not an indexed PNG");
    pngio::RgbaImage rgba;
    ASSERT_TRUE(pngio::decodeRgba(indexedGood, rgba, error)) << error;
    EXPECT_EQ(rgba.rgba, (Bytes{0, 0, 0, 255, 9, 9, 9, 255}));
}

} // namespace
