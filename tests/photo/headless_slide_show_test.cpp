// A slide show as the headless host records it: the photo area in the photo's
// own colours, and both strips in the colours of the show's first photo.
#include "../shell/program_fixture.h"

#include "dataset/data.h"
#include "host/image_file.h"
#include "host/vellorum.h"

namespace {

using test::ScratchDirectory;

uint32_t shown(uint8_t r, uint8_t g, uint8_t b) {
    auto level = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
    return level(r) << 16 | level(g) << 8 | level(b);
}

// The colour of palette entry e in the test photo n (see test::photoFile).
uint32_t photoColour(int photo, int entry) {
    return shown(static_cast<uint8_t>(entry % 64), static_cast<uint8_t>(photo % 64),
                 static_cast<uint8_t>(63 - entry % 64));
}

uint8_t captionIndexAt(int photo, int x, int y) {
    const uint8_t* block = data::CaptionBlockImage;
    const uint8_t background = block[data::CaptionBackgroundOffset + 320 * y + x];
    const int line = y >= 6 && y <= 14 ? 0 : y >= 17 && y <= 25 ? 1 : -1;
    if (line < 0 || x < 8 || x > 310 || (x - 8) % 8 == 7) return background;
    const uint8_t c = block[data::CaptionTableOffset + 76 * (photo - 1) + 38 * line + (x - 8) / 8];
    const uint8_t ink = data::CaptionFont[(c - 32) * 63 + 7 * (y - (line ? 17 : 6)) + (x - 8) % 8];
    return ink ? ink : background;
}

void expectPhotoPicture(const std::string& file, int photo, int firstPhoto) {
    host::DecodedImage image;
    std::string error;
    ASSERT_TRUE(host::readPng(file, image, error)) << error;
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            uint32_t expected;
            if (y < 30)
                expected = photoColour(firstPhoto, captionIndexAt(photo, x, y));
            else if (y < 230)
                expected = photoColour(photo, test::pixelOf(photo));
            else
                expected = photoColour(
                    firstPhoto,
                    data::CaptionBlockImage[data::BottomStripOffset + 320 * (y - 230) + x]);
            ASSERT_EQ(image.pixels[y * 320 + x], expected)
                << file << ": (" << x << ", " << y << ")";
        }
}

TEST(HeadlessSlideShow, PhotosInTheirOwnColoursUnderStripsInTheFirstPhotosColours) {
    ScratchDirectory dir;
    test::writeFile(dir / "report.vlt", test::photoFile(27));
    const std::string shots = (dir.path() / "shots").string();
    // Row 13 shows photos 26 and 27. Menu fade-out 39 frames, reveal 32,
    // transition 49.
    const fixture::HeadlessRun run = fixture::runHeadless(
        dir.path(), shots,
        "Enter Down Down Down Down Down Down Down Enter wait:80 shot:first Equals wait:55 "
        "shot:second Esc Esc",
        "report.vlt");
    EXPECT_EQ(run.status, 0);
    expectPhotoPicture(shots + "/first.png", 26, 26);
    expectPhotoPicture(shots + "/second.png", 27, 26);
}

} // namespace
