// The menu as the headless host records it: the whole 640x480 picture against
// one built from the background, the labels and the menu palette.
#include "program_fixture.h"

#include "dataset/data.h"
#include "host/image_file.h"
#include "host/vellorum.h"

namespace {

using test::ScratchDirectory;

uint32_t shownColour(const uint8_t* palette, int entry) {
    auto level = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
    return level(palette[3 * entry]) << 16 | level(palette[3 * entry + 1]) << 8 |
           level(palette[3 * entry + 2]);
}

// Colour number of pixel (x, y) of the menu with row `selected` highlighted.
int menuColour(int x, int y, int selected) {
    if (y >= 477) return 0;
    const int byte = 80 * y + x / 8, bit = 7 - x % 8;
    int colour = 0;
    for (int p : {0, 1, 3})
        colour |= ((data::MenuBackground[p][byte] >> bit) & 1) << p;
    int plane2 = (data::MenuBackground[2][byte] >> bit) & 1;
    if (x >= 16 && x < 344 && y >= 49 && y < 374) {
        const int row = (y - 49) / 13, column = (x - 16) / 8;
        const uint8_t glyph =
            data::GlyphFont[13 * (data::MenuLabelTable[row][column] - 32) + (y - 49) % 13];
        plane2 = ((glyph >> bit) & 1) ^ (row == selected ? 1 : 0);
    }
    return colour | plane2 << 2;
}

void expectMenuPicture(const std::string& file, int selected) {
    host::DecodedImage image;
    std::string error;
    ASSERT_TRUE(host::readPng(file, image, error)) << error;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t expected = shownColour(data::MenuPalette, menuColour(x, y, selected));
            if (image.pixels[y * 640 + x] != expected && wrong++ < 5)
                ADD_FAILURE() << file << ": pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(wrong, 0);
}

TEST(HeadlessMenu, PicturesAtStartAndAfterAMoveAndAfterAText) {
    ScratchDirectory dir;
    const std::string shots = (dir.path() / "shots").string();
    // The fade-in takes 39 frames; a move shows at the next frame. The text
    // sequence is 39 + 53 frames of fades on the way in and 53 + 39 back.
    const fixture::HeadlessRun run = fixture::runHeadless(
        dir.path(), shots,
        "Enter wait:45 shot:start Down Down wait:3 shot:moved Up Enter wait:100 Esc wait:100 "
        "shot:back Esc");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Musix:"), std::string::npos) << "the credits went to standard output";
    expectMenuPicture(shots + "/start.png", 6);
    expectMenuPicture(shots + "/moved.png", 8);
    // After the text only rows 477 and 478 differ: they keep the banner's
    // last two rows, now in the menu's colours.
    host::DecodedImage image;
    std::string error;
    ASSERT_TRUE(host::readPng(shots + "/back.png", image, error)) << error;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            int colour = menuColour(x, y, 7);
            if (y == 477 || y == 478) {
                colour = 0;
                const int byte = 80 * (y - 335) + x / 8, bit = 7 - x % 8;
                for (int p = 0; p < 4; ++p)
                    colour |= ((data::TextBanner[p * data::BannerPlaneSize + byte] >> bit) & 1)
                              << p;
            }
            ASSERT_EQ(image.pixels[y * 640 + x], shownColour(data::MenuPalette, colour))
                << "(" << x << ", " << y << ")";
        }
}

} // namespace
