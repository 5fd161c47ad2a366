#include "vlt/image_io.h"
#include "vlt/inspect.h"
#include "vlt/record.h"
#include "vlt/resample.h"
#include "vlt/strip_scheme.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

class VltTool : public ::testing::Test {
  protected:
    // `shell` runs first in the same shell, to set limits for the tool.
    Outcome vlt(const std::vector<std::string>& args, const std::string& shell = "") {
        std::string command = shell + std::string("'") + VLT_EXECUTABLE + "'";
        for (const auto& a : args)
            command += " '" + a + "'";
        command += " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() +
                   "' </dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readText(dir / "stdout"),
                test::readText(dir / "stderr")};
    }

    test::ScratchDirectory scratch;
    const fs::path dir = scratch.path();
};

// A record that is valid for the program: photo pixels in 14..255 only.
vlt::Record goodRecord(std::uint32_t seed) {
    std::mt19937 random(seed);
    vlt::Record r;
    r.header = vlt::makeHeader(seed);
    for (auto& v : r.palette)
        v = std::uint8_t(random() % 64);
    vlt::applyStripScheme(r, vlt::defaultStripScheme());
    for (auto& p : r.pixels)
        p = std::uint8_t(14 + random() % 242);
    return r;
}

std::vector<vlt::Record> goodFile(std::size_t count) {
    std::vector<vlt::Record> records;
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(goodRecord(std::uint32_t(i + 1)));
    return records;
}

// Left half `left`, right half `right`.
vlt::RgbImage twoTone(int w, int h, std::array<std::uint8_t, 3> left,
                      std::array<std::uint8_t, 3> right) {
    vlt::RgbImage image{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                image.rgb[(std::size_t(y) * w + x) * 3 + c] = x < w / 2 ? left[c] : right[c];
    return image;
}

std::vector<std::uint8_t> encodeJpeg(const vlt::RgbImage& image, int orientation) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (orientation != 1) {
        // Exif, little-endian TIFF, one IFD entry: Orientation (0x0112), SHORT.
        const std::uint8_t exif[] = {'E', 'x',  'i',  'f', 0,
                                     0,   'I',  'I',  42,  0,
                                     8,   0,    0,    0,   1,
                                     0,   0x12, 0x01, 3,   0,
                                     1,   0,    0,    0,   std::uint8_t(orientation),
                                     0,   0,    0,    0,   0,
                                     0,   0};
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif, sizeof exif);
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(&image.rgb[std::size_t(cinfo.next_scanline) * image.width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The colour the VGA shows at (x, y) of a record.
std::array<int, 3> shown(const vlt::Record& r, int x, int y) {
    const std::size_t e = r.pixels[std::size_t(y) * vlt::PhotoWidth + x];
    return {vlt::dacTo8(r.palette[e * 3]), vlt::dacTo8(r.palette[e * 3 + 1]),
            vlt::dacTo8(r.palette[e * 3 + 2])};
}

// Mean shown colour over a block, so that dithering does not decide a test.
std::array<double, 3> meanShown(const vlt::Record& r, int x0, int y0, int x1, int y1) {
    std::array<double, 3> sum{};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto c = shown(r, x, y);
            for (int k = 0; k < 3; ++k)
                sum[k] += c[k];
        }
    for (auto& s : sum)
        s /= double((x1 - x0) * (y1 - y0));
    return sum;
}

// ---- unpack and pack -------------------------------------------------------

TEST_F(VltTool, UnpackThenPackGivesTheSameBytes) {
    // Odd headers, strip pixels and an out-of-range palette value must all
    // survive: unpack and pack are for editing files, broken ones included.
    auto records = goodFile(3);
    records[0].header = {0xFF, 0, 1, 2, 3, 4, 5, 6, 7, 0x80};
    records[1].pixels[0] = 0;
    records[1].pixels[1] = 13;
    records[2].palette[100] = 64;
    records[2].palette[767] = 255;
    vlt::writePhotoFile(dir / "in.vlt", records);

    ASSERT_EQ(vlt({"unpack", (dir / "in.vlt").string(), (dir / "photos").string()}).status, 0);
    EXPECT_TRUE(fs::exists(dir / "photos" / "01.png"));
    EXPECT_TRUE(fs::exists(dir / "photos" / "03.png"));
    const Outcome pack = vlt({"pack", (dir / "photos").string(), "-o", (dir / "out.vlt").string()});
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(test::readText(dir / "out.vlt"), test::readText(dir / "in.vlt"));
}

TEST_F(VltTool, UnpackedPngShowsTheRecordInItsPalette) {
    vlt::Record record = goodRecord(7);
    vlt::writePhotoFile(dir / "in.vlt", std::vector{record});
    ASSERT_EQ(vlt({"unpack", (dir / "in.vlt").string(), (dir / "photos").string()}).status, 0);
    const vlt::LoadedImage loaded = vlt::loadImage(dir / "photos" / "01.png");
    ASSERT_TRUE(loaded.record);
    EXPECT_EQ(*loaded.record, record);
    for (int y : {0, 99, 199})
        for (int x : {0, 160, 319}) {
            const auto c = shown(record, x, y);
            const std::uint8_t* p = &loaded.image.rgb[(std::size_t(y) * 320 + x) * 3];
            EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), c) << x << "," << y;
        }
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

TEST_F(VltTool, RecoloredUnpackedPngIsPackedAsANewPhoto) {
    // An editor that keeps the chunk but changes the palette: the chunk no
    // longer tells the truth, so the picture is quantised afresh.
    vlt::Record record = goodRecord(3);
    std::vector<std::uint8_t> png = vlt::encodeRecordPng(record);
    const std::string bytes(png.begin(), png.end());
    const std::size_t plte = bytes.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    png[plte + 4 + 14 * 3] ^= 0x80; // entry 14's red
    const std::uint32_t crc = crc32(&png[plte], 4 + 768);
    for (int k = 0; k < 4; ++k)
        png[plte + 4 + 768 + std::size_t(k)] = std::uint8_t(crc >> (24 - 8 * k));
    test::writeFile(dir / "edited.png", png);

    const Outcome pack =
        vlt({"pack", (dir / "edited.png").string(), "-o", (dir / "out.vlt").string()});
    ASSERT_EQ(pack.status, 0) << pack.err;
    const auto file = vlt::readPhotoFile(dir / "out.vlt");
    ASSERT_EQ(file.records.size(), 1u);
    EXPECT_NE(file.records[0].palette, record.palette);
    EXPECT_EQ(vlt::stripSchemeOf(file.records[0]), vlt::defaultStripScheme());
}

// Every file in a folder, hidden ones too, with its bytes.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        files[fs::relative(e.path(), folder).string()] =
            e.is_directory() ? "(folder)" : test::readText(e.path());
    return files;
}

TEST_F(VltTool, UnpackNeverReplacesAFileUnasked) {
    vlt::writePhotoFile(dir / "in.vlt", goodFile(3));
    const fs::path out = dir / "photos";
    struct Case {
        const char* name;
        std::vector<std::string> inTheWay; // "name/" is a folder
        bool force;
        const char* refusal; // empty: unpacked
    };
    const Case cases[] = {
        {"own pictures", {"01.png", "02.png"}, false, "/01.png: is in the way"},
        {"another case", {"notes.txt", "03.PNG"}, false, "/03.PNG: is in the way"},
        {"forced", {"01.png", "03.PNG", "notes.txt"}, true, ""},
        {"a folder, forced", {"02.png/"}, true, "/02.png: is in the way and is a folder"},
    };
    for (const Case& c : cases) {
        fs::remove_all(out);
        fs::create_directories(out);
        for (const std::string& name : c.inTheWay)
            if (name.back() == '/')
                fs::create_directory(out / name);
            else
                test::writeText(out / name, "a file of the person's own: " + name);
        const auto before = folderContents(out);
        std::vector<std::string> args{"unpack", (dir / "in.vlt").string(), out.string()};
        if (c.force) args.insert(args.begin() + 1, "--force");
        const Outcome r = vlt(args);
        if (*c.refusal) {
            EXPECT_EQ(r.status, 1) << c.name;
            EXPECT_NE(r.err.find(out.string() + c.refusal), std::string::npos) << c.name << r.err;
            EXPECT_EQ(folderContents(out), before) << c.name;
            continue;
        }
        ASSERT_EQ(r.status, 0) << c.name << r.err;
        // The replaced names are spelt as unpack spells them, and nothing
        // else of the person's is touched.
        std::map<std::string, std::string> expected;
        for (const char* name : {"01.png", "02.png", "03.png"}) {
            const auto loaded = vlt::loadImage(out / name);
            EXPECT_TRUE(loaded.record) << name;
            expected[name] = test::readText(out / name);
        }
        expected["notes.txt"] = "a file of the person's own: notes.txt";
        EXPECT_EQ(folderContents(out), expected) << c.name;
    }
}

TEST_F(VltTool, UnpackFailingPartWayLeavesTheFolderAsItWas) {
    // Two flat photos make small PNGs, the noisy third a large one that
    // passes the file size limit set for the tool, as a full disk would.
    auto records = goodFile(3);
    records[0].pixels.fill(20);
    records[1].pixels.fill(30);
    vlt::writePhotoFile(dir / "in.vlt", records);
    const std::string limit = "trap '' XFSZ; ulimit -f 40; ";
    for (const bool existed : {true, false}) {
        const fs::path out = dir / (existed ? "kept" : "new") / "photos";
        if (existed) {
            fs::create_directories(out);
            test::writeText(out / "01.png", std::string("mine"));
        }
        const Outcome r =
            vlt({"unpack", "--force", (dir / "in.vlt").string(), out.string()}, limit);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find((out / "03.png").string()), std::string::npos) << r.err;
        if (existed)
            EXPECT_EQ(folderContents(out),
                      (std::map<std::string, std::string>{{"01.png", "mine"}}));
        else
            EXPECT_FALSE(fs::exists(out.parent_path())) << "made and left behind";
    }
}

// ---- packing photos --------------------------------------------------------

TEST_F(VltTool, PackedPhotoUsesOnlyPhotoEntriesAndCarriesTheScheme) {
    test::writeFile(dir / "tiny.png",
                    vlt::encodeRgbPng(twoTone(37, 23, {220, 40, 30}, {30, 60, 200})));
    const Outcome pack =
        vlt({"pack", (dir / "tiny.png").string(), "-o", (dir / "out.vlt").string()});
    ASSERT_EQ(pack.status, 0) << pack.err;
    const auto file = vlt::readPhotoFile(dir / "out.vlt");
    ASSERT_EQ(file.records.size(), 1u);
    ASSERT_EQ(file.trailingBytes, 0u);
    const vlt::Record& r = file.records[0];
    for (std::size_t i = 0; i < vlt::PixelCount; ++i)
        ASSERT_GE(r.pixels[i], 14) << "pixel " << i;
    for (auto v : r.palette)
        ASSERT_LE(v, 63);
    EXPECT_EQ(vlt::stripSchemeOf(r), vlt::defaultStripScheme());
    // The photo itself: red on the left, blue on the right, not mirrored.
    const auto left = meanShown(r, 20, 80, 120, 120), right = meanShown(r, 200, 80, 300, 120);
    EXPECT_NEAR(left[0], 220, 6);
    EXPECT_NEAR(left[2], 30, 6);
    EXPECT_NEAR(right[0], 30, 6);
    EXPECT_NEAR(right[2], 200, 6);
    EXPECT_EQ(vlt({"check", (dir / "out.vlt").string()}).out.find("strip entries"),
              std::string::npos);
}

TEST_F(VltTool, OwnSchemeGoesIntoEntries0To13) {
    std::string text = "# a test scheme\n";
    for (int e = 0; e < 14; ++e)
        text += std::to_string(e) + " " + std::to_string(63 - e) + " 7\n";
    test::writeText(dir / "scheme.txt", text);
    test::writeFile(dir / "tiny.png", vlt::encodeRgbPng(twoTone(8, 5, {0, 0, 0}, {255, 255, 255})));
    ASSERT_EQ(vlt({"pack", "--ui-colours", (dir / "scheme.txt").string(),
                   (dir / "tiny.png").string(), "-o", (dir / "out.vlt").string()})
                  .status,
              0);
    const auto r = vlt::readPhotoFile(dir / "out.vlt").records.at(0);
    for (int e = 0; e < 14; ++e)
        EXPECT_EQ(
            (std::array<int, 3>{r.palette[e * 3], r.palette[e * 3 + 1], r.palette[e * 3 + 2]}),
            (std::array<int, 3>{e, 63 - e, 7}));
}

TEST_F(VltTool, BadSchemeIsRefusedWithItsLine) {
    test::writeFile(dir / "tiny.png", vlt::encodeRgbPng(twoTone(8, 5, {0, 0, 0}, {255, 255, 255})));
    test::writeText(dir / "scheme.txt", "0 0 0\n1 2 64\n");
    const Outcome r = vlt({"pack", "--ui-colours", (dir / "scheme.txt").string(),
                           (dir / "tiny.png").string(), "-o", (dir / "out.vlt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("scheme.txt:2:"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.vlt"));
}

TEST_F(VltTool, JpegOrientationIsApplied) {
    struct Case {
        int orientation;
        bool redOnLeft;
    };
    // 1: as stored; 3: turned half round; 2: mirrored left to right.
    for (const Case c : {Case{1, true}, Case{3, false}, Case{2, false}}) {
        const fs::path jpeg = dir / ("o" + std::to_string(c.orientation) + ".jpg");
        test::writeFile(jpeg,
                        encodeJpeg(twoTone(160, 100, {230, 20, 20}, {20, 20, 230}), c.orientation));
        ASSERT_EQ(vlt({"pack", jpeg.string(), "-o", (dir / "out.vlt").string()}).status, 0);
        const auto r = vlt::readPhotoFile(dir / "out.vlt").records.at(0);
        const auto left = meanShown(r, 10, 80, 100, 120);
        EXPECT_EQ(left[0] > left[2], c.redOnLeft) << "orientation " << c.orientation;
    }
}

// A picture written by libvips in the format its file name asks for,
// tagged with an EXIF orientation when `orientation` is not 1 and, with
// `profile`, converted from sRGB into that colour profile, which goes into
// the file. False when this libvips cannot write the format.
bool writeWithVips(const vlt::RgbImage& image, const fs::path& file, int orientation,
                   const char* profile = nullptr) {
    if (VIPS_INIT("tests_tools") != 0) return false;
    VipsImage* in = vips_image_new_from_memory_copy(image.rgb.data(), image.rgb.size(), image.width,
                                                    image.height, 3, VIPS_FORMAT_UCHAR);
    if (in == nullptr) return false;
    in->Type = VIPS_INTERPRETATION_sRGB;
    VipsImage* out = in;
    if (profile != nullptr &&
        vips_icc_transform(in, &out, profile, "input_profile", "srgb", "embedded", FALSE, "intent",
                           VIPS_INTENT_RELATIVE, nullptr) != 0)
        out = nullptr;
    bool written = false;
    if (out != nullptr) {
        if (orientation != 1) vips_image_set_int(out, VIPS_META_ORIENTATION, orientation);
        written = vips_image_write_to_file(out, file.c_str(), nullptr) == 0;
    }
    if (out != nullptr && out != in) g_object_unref(out);
    g_object_unref(in);
    vips_error_clear();
    return written;
}

// The picture turned as EXIF orientation `orientation` says its stored
// pixels must be turned to show upright, undone: what a camera stores.
vlt::RgbImage storedAs(const vlt::RgbImage& upright, int orientation) {
    const bool turned = orientation == 6 || orientation == 8;
    vlt::RgbImage stored{turned ? upright.height : upright.width,
                         turned ? upright.width : upright.height,
                         std::vector<std::uint8_t>(upright.rgb.size())};
    for (int y = 0; y < upright.height; ++y)
        for (int x = 0; x < upright.width; ++x) {
            // Where the upright pixel (x, y) lies among the stored ones.
            int sx = x, sy = y;
            if (orientation == 3) sx = upright.width - 1 - x, sy = upright.height - 1 - y;
            if (orientation == 6) sx = y, sy = upright.width - 1 - x;
            if (orientation == 8) sx = upright.height - 1 - y, sy = x;
            std::copy_n(&upright.rgb[(std::size_t(y) * upright.width + x) * 3], 3,
                        &stored.rgb[(std::size_t(sy) * stored.width + sx) * 3]);
        }
    return stored;
}

TEST_F(VltTool, PicturesComeInUprightAndInSrgbWhateverTheirFormat) {
    // Upright and in sRGB: green on the left, blue on the right. In P3 or
    // CMYK numbers, read as sRGB, neither would come out near these; for
    // CMYK they are paler, within what print shows.
    using Colour = std::array<std::uint8_t, 3>;
    const Colour green{30, 190, 40}, blue{20, 40, 210};
    const Colour paleGreen{110, 160, 100}, paleBlue{80, 100, 160};
    const struct {
        const char* file;
        int orientation;
        const char* profile;
        Colour left, right;
        bool optional; // only where this libvips writes the format
    } cases[] = {
        {"camera.jpg", 6, nullptr, green, blue, false}, // a phone held upright
        {"camera_left.jpg", 8, nullptr, green, blue, false},
        {"photo.webp", 1, nullptr, green, blue, false},
        {"scan.tif", 3, nullptr, green, blue, false},         // upside down in the file
        {"wide_gamut.png", 1, "p3", green, blue, false},      // Display P3, with its profile
        {"print.jpg", 1, "cmyk", paleGreen, paleBlue, false}, // CMYK, with its profile
        {"phone.heic", 1, nullptr, green, blue, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = dir / c.file;
        const vlt::RgbImage upright = twoTone(160, 100, c.left, c.right);
        if (!writeWithVips(storedAs(upright, c.orientation), file, c.orientation, c.profile)) {
            EXPECT_TRUE(c.optional) << "libvips could not write the fixture";
            continue;
        }
        fs::remove(dir / "out.vlt");
        const Outcome r = vlt({"pack", "-q", file.string(), "-o", (dir / "out.vlt").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto record = vlt::readPhotoFile(dir / "out.vlt").records.at(0);
        const auto left = meanShown(record, 10, 60, 120, 140);
        const auto right = meanShown(record, 200, 60, 310, 140);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(left[k], c.left[k], 14) << "left, component " << k;
            EXPECT_NEAR(right[k], c.right[k], 14) << "right, component " << k;
        }
    }
}

TEST_F(VltTool, FitLetterboxesAndCropKeepsTheCentre) {
    // A 4:1 strip, white in its middle half only.
    vlt::RgbImage wide{64, 16, std::vector<std::uint8_t>(64 * 16 * 3, 0)};
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 48; ++x)
            for (int c = 0; c < 3; ++c)
                wide.rgb[(std::size_t(y) * 64 + x) * 3 + c] = 255;
    const vlt::RgbImage fit = vlt::scaleToPhoto(wide, vlt::Framing::Fit);
    const vlt::RgbImage crop = vlt::scaleToPhoto(wide, vlt::Framing::Crop);
    auto px = [](const vlt::RgbImage& im, int x, int y) {
        return int(im.rgb[(std::size_t(y) * 320 + x) * 3]);
    };
    // Fit: 320x80 of picture between black bars.
    EXPECT_EQ(px(fit, 160, 10), 0);
    EXPECT_EQ(px(fit, 160, 190), 0);
    EXPECT_GT(px(fit, 160, 100), 250);
    EXPECT_LT(px(fit, 20, 100), 5);
    // Crop: the middle 25.6x16 of the strip, all white.
    EXPECT_GT(px(crop, 2, 2), 250);
    EXPECT_GT(px(crop, 317, 197), 250);
}

TEST(VltScaling, PhotoOfTheRightSizeComesBackUnchanged) {
    std::mt19937 random(5);
    vlt::RgbImage image{320, 200, std::vector<std::uint8_t>(vlt::PixelCount * 3)};
    for (auto& v : image.rgb)
        v = std::uint8_t(random());
    EXPECT_EQ(vlt::scaleToPhoto(image, vlt::Framing::Crop).rgb, image.rgb);
}

TEST(VltScaling, DownscalingAveragesInLinearLight) {
    // Fine black and white stripes seen from afar are the grey of half the
    // light (188 in sRGB), not the 128 of averaged sRGB numbers.
    vlt::RgbImage stripes{1280, 800, std::vector<std::uint8_t>(1280 * 800 * 3)};
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1280; ++x)
            for (int c = 0; c < 3; ++c)
                stripes.rgb[(std::size_t(y) * 1280 + x) * 3 + c] = (x & 1) ? 255 : 0;
    const vlt::RgbImage out = vlt::scaleToPhoto(stripes, vlt::Framing::Crop);
    for (int x : {5, 100, 314})
        EXPECT_NEAR(out.rgb[(100 * 320 + x) * 3], 188, 2) << x;
    // A flat picture stays flat up to its edges, whatever the filter's reach.
    const vlt::RgbImage flat{1000, 700, std::vector<std::uint8_t>(1000 * 700 * 3, 77)};
    const vlt::RgbImage small = vlt::scaleToPhoto(flat, vlt::Framing::Crop);
    for (int i : {0, 319, 320 * 199, 320 * 200 - 1})
        EXPECT_EQ(small.rgb[std::size_t(i) * 3], 77) << i;
}

// ---- failures --------------------------------------------------------------

TEST_F(VltTool, FailedPackLeavesNoFile) {
    test::writeFile(dir / "a.png", vlt::encodeRgbPng(twoTone(40, 25, {200, 0, 0}, {0, 200, 0})));
    test::writeText(dir / "b.png", std::string("this is not a picture at all"));
    test::writeFile(dir / "c.jpg", encodeJpeg(twoTone(40, 25, {0, 0, 200}, {200, 200, 0}), 1));
    test::writeText(dir / "cut.jpg", test::readText(dir / "c.jpg").substr(0, 300));

    struct Case {
        std::vector<std::string> inputs;
        const char* named;
    };
    for (const Case& c :
         {Case{{"a.png", "b.png", "c.jpg"}, "b.png"}, Case{{"a.png", "cut.jpg"}, "cut.jpg"},
          Case{{"a.png", "missing.png"}, "missing.png"}}) {
        std::vector<std::string> args{"pack"};
        for (const auto& i : c.inputs)
            args.push_back((dir / i).string());
        args.insert(args.end(), {"-o", (dir / "out.vlt").string()});
        const Outcome r = vlt(args);
        EXPECT_EQ(r.status, 1) << c.named;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.vlt")) << c.named;
    }
    // Nor a temporary file beside it, and an existing file stays as it was.
    test::writeText(dir / "keep.vlt", std::string("old"));
    vlt({"pack", (dir / "a.png").string(), (dir / "b.png").string(), "-o",
         (dir / "keep.vlt").string()});
    EXPECT_EQ(test::readText(dir / "keep.vlt"), "old");
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// A PNG that is nothing but its header: enough for a reader that looks at
// the size before it decodes, and damaged for one that does not.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr("IHDR", 4);
    for (const std::uint32_t v : {width, height})
        for (int k = 3; k >= 0; --k)
            ihdr += char(v >> (8 * k));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(ihdr.data());
    const std::uint32_t crc = crc32(bytes, ihdr.size());
    png += std::string("\0\0\0\x0d", 4) + ihdr;
    for (int k = 3; k >= 0; --k)
        png += char(crc >> (8 * k));
    return png;
}

TEST_F(VltTool, BadPicturesAreRefusedNamingTheFile) {
    std::mt19937 random(5);
    vlt::RgbImage noise{160, 100, std::vector<std::uint8_t>(160 * 100 * 3)};
    for (auto& v : noise.rgb)
        v = std::uint8_t(random());
    const auto jpegBytes = encodeJpeg(noise, 1);
    const std::string jpeg(jpegBytes.begin(), jpegBytes.end());
    // Cut half-way and closed with an end marker: the decoder fills the rest
    // with grey and only warns.
    const std::string cutAndClosed = jpeg.substr(0, jpeg.size() / 2) + "\xff\xd9";
    // Cut in its last rows: the decoder notices only there, when a reader
    // may have handed out every other row already.
    const std::string cutLate = jpeg.substr(0, jpeg.size() * 97 / 100) + "\xff\xd9";
    const auto pngBytes = vlt::encodeRgbPng(noise);
    const std::string png(pngBytes.begin(), pngBytes.end());

    struct Case {
        const char* file;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"huge.png", pngHeaderOnly(20000, 20000), "picture of 20000x20000 is too large"},
        {"wide.png", pngHeaderOnly(70000, 10), "picture of 70000x10 is too large"},
        {"closed.jpg", cutAndClosed, "damaged JPEG"},
        {"late.jpg", cutLate, "damaged JPEG"},
        // Random noise, then garbage where the decoder finds it only after
        // the last rows are out (found by trying): libvips's own check
        // misses it.
        {"garbled.jpg",
         test::readText(fs::path(VELLORUM_SOURCE_DIR) /
                        "tests/tools/pictures/garbled_last_rows.jpg"),
         "damaged JPEG: Corrupt JPEG data"},
        {"cut.png", png.substr(0, png.size() / 2), "damaged PNG"},
        {"notes.jpg", "a shopping list, not a photo", "not a picture vlt reads"},
        {"empty.png", "", "empty file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove(dir / "out.vlt");
        test::writeText(dir / c.file, c.bytes);
        const Outcome r =
            vlt({"pack", "-q", (dir / c.file).string(), "-o", (dir / "out.vlt").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("vlt: " + (dir / c.file).string() + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.vlt"));
    }
}

// A large picture in a small file: an 8-bit grey PNG, each row one shade,
// black at the top to white at the bottom.
std::string greyGradientPng(std::uint32_t width, std::uint32_t height) {
    z_stream z{};
    deflateInit(&z, 1);
    std::string idat, row(width + 1, '\0');
    char out[1 << 16];
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        if (!last) std::fill(row.begin() + 1, row.end(), char(y * 255 / (height - 1)));
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    auto chunk = [](const std::string& type, const std::string& data) {
        std::string out;
        for (int k = 3; k >= 0; --k)
            out += char(data.size() >> (8 * k));
        const std::string body = type + data;
        out += body;
        const auto crc = crc32(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
        for (int k = 3; k >= 0; --k)
            out += char(crc >> (8 * k));
        return out;
    };
    std::string ihdr;
    for (const std::uint32_t v : {width, height})
        for (int k = 3; k >= 0; --k)
            ihdr += char(v >> (8 * k));
    ihdr += std::string("\x08\x00\x00\x00\x00", 5); // 8 bits, grey
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) +
           chunk("IEND", "");
}

TEST_F(VltTool, OutOfMemoryNamesThePictureAndNeverPacksAWrongOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under ulimit -v";
#endif
    // 14000x14000 needs some 100 MB of address space beside the libraries
    // while it is decoded. Under a limit of the address space a pack either
    // gives the record it gives without one or says that memory ran out,
    // naming the picture: never a record of rows the decoder could not fill
    // (here near 200 MB), never a message of the libraries' own.
    test::writeText(dir / "big.png", greyGradientPng(14000, 14000));
    fs::create_directories(dir / "three");
    for (const char* name : {"a.png", "b.png", "c.png"})
        fs::copy_file(dir / "big.png", dir / "three" / name);
    const Outcome whole = vlt({"pack", "-q", (dir / "big.png").string(), "-o", "-"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(whole.out.size(), vlt::RecordSize);
    struct Case {
        int limitKilobytes;
        const char* input;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {150'000, "big.png", {"-j", "1"}},
        {190'000, "big.png", {"-j", "1"}},
        {200'000, "big.png", {"-j", "1"}},
        {210'000, "big.png", {"-j", "1"}},
        {250'000, "big.png", {"-j", "1"}},
        {200'000, "three", {}},
        {400'000, "three", {}},
    };
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limitKilobytes) + " KB, " + c.input);
        std::vector<std::string> args{"pack", "-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {(dir / c.input).string(), "-o", "-"});
        const Outcome r = vlt(args, "ulimit -v " + std::to_string(c.limitKilobytes) + "; ");
        if (r.status == 0) {
            const std::size_t records = std::string(c.input) == "three" ? 3 : 1;
            ASSERT_EQ(r.out.size(), records * vlt::RecordSize);
            for (std::size_t n = 0; n < records; ++n)
                EXPECT_EQ(r.out.substr(n * vlt::RecordSize, vlt::RecordSize).substr(10),
                          whole.out.substr(10))
                    << "record " << n + 1 << " is not the picture";
            continue;
        }
        ++refused;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        const std::string named = std::string(c.input) == "three" ? "three/a.png" : c.input;
        EXPECT_EQ(r.err, "vlt: " + (dir / named).string() + ": out of memory\n");
    }
    EXPECT_GT(refused, 0) << "no limit was tight enough to be felt";
}

TEST_F(VltTool, AStopSignalLeavesEveryOutputAsItWas) {
    // Three large pictures take seconds to pack; a photo file of 5000 empty
    // records (sparse, no disk) as long to unpack. The signal comes once the
    // work has visibly begun: a temporary file or folder is there.
    test::writeText(dir / "big.png", greyGradientPng(14000, 14000));
    fs::create_directories(dir / "three");
    for (const char* name : {"a.png", "b.png", "c.png"})
        fs::copy_file(dir / "big.png", dir / "three" / name);
    test::writeText(dir / "empty.vlt", std::string());
    fs::resize_file(dir / "empty.vlt", 5000 * vlt::RecordSize);
    fs::create_directories(dir / "out" / "kept");
    test::writeText(dir / "out" / "kept" / "mine.txt", std::string("mine"));
    test::writeText(dir / "out" / "old.vlt", std::string("old"));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int signal;
        fs::path watched; // the folder where the temporary appears
    };
    const Case cases[] = {
        {"pack over a file",
         {"pack", "-q", "-j", "1", (dir / "three").string(), "-o", (dir / "out/old.vlt").string()},
         SIGINT,
         dir / "out"},
        {"unpack into a folder",
         {"unpack", (dir / "empty.vlt").string(), (dir / "out/kept").string()},
         SIGTERM,
         dir / "out/kept"},
        {"unpack into a new folder",
         {"unpack", (dir / "empty.vlt").string(), (dir / "out/new/photos").string()},
         SIGHUP,
         dir / "out/new/photos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = folderContents(dir / "out");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A test run in the background starts with SIGINT ignored.
            for (const int s : {SIGINT, SIGTERM, SIGHUP})
                std::signal(s, SIG_DFL);
            std::freopen((dir / "stderr").c_str(), "w", stderr);
            std::vector<char*> argv{const_cast<char*>(VLT_EXECUTABLE)};
            for (const std::string& a : c.args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(VLT_EXECUTABLE, argv.data());
            ::_exit(127);
        }
        bool begun = false;
        for (int tries = 0; tries < 1000 && !begun; ++tries) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(c.watched, ec))
                begun = begun || e.path().filename().string()[0] == '.';
            if (!begun) ::usleep(5000);
        }
        EXPECT_TRUE(begun);
        ::usleep(200'000);
        ::kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the signal killed it";
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << test::readText(dir / "stderr");
        EXPECT_EQ(folderContents(dir / "out"), before);
    }
}

TEST(VltMemoryBudget, DecodesWaitWhileTheirMemoryDoesNotFit) {
    vlt::MemoryBudget budget(100);
    auto first = budget.take(60);
    std::atomic<bool> second{false};
    std::thread waiting([&] {
        auto lease = budget.take(60);
        second = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second) << "60 more did not fit beside the 60 out";
    first = {};
    waiting.join();
    EXPECT_TRUE(second);
    // More than the whole budget goes ahead when nothing else is out, and a
    // small one beside the 40 still free does not wait.
    auto huge = budget.take(500);
    huge = {};
    auto a = budget.take(60);
    auto b = budget.take(40);
}

TEST_F(VltTool, UsageErrorsExitWith2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"info"},
        {"check", "a", "b"},
        {"unpack", "a"},
        {"pack", "x.png"},
        {"pack", "-o", "out.vlt"},
        {"pack", "--bogus", "x.png", "-o", "y"},
        {"pack", "x.png", "-o"},
    };
    for (const auto& args : cases) {
        const Outcome r = vlt(args);
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_EQ(r.status, 2) << joined;
        EXPECT_FALSE(r.err.empty()) << joined;
    }
    EXPECT_EQ(vlt({"--help"}).status, 0);
    EXPECT_EQ(vlt({"--version"}).status, 0);
}

TEST_F(VltTool, PackRefusesAnOutputItMustNotReplace) {
    const fs::path photo = dir / "a.png";
    test::writeFile(photo, vlt::encodeRgbPng(twoTone(40, 25, {200, 0, 0}, {0, 200, 0})));
    const std::string photoBytes = test::readText(photo);
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink(photo, dir / "link.png");
    struct Case {
        fs::path output;
        const char* says;
    };
    for (const Case& c :
         {Case{"/dev/null", "is a character device, not a regular file"},
          Case{dir / "folder", "is a folder, not a regular file"},
          Case{dir / "fifo", "is a FIFO (named pipe), not a regular file"},
          Case{photo, "is also an input"}, Case{dir / "link.png", "is also an input"}}) {
        const Outcome r = vlt({"pack", photo.string(), "-o", c.output.string()});
        EXPECT_EQ(r.status, 1) << c.output;
        EXPECT_NE(r.err.find(c.output.string() + ": " + c.says), std::string::npos) << r.err;
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(test::readText(photo), photoBytes);
    // The scheme file is an input as well.
    test::writeText(dir / "scheme.txt",
                    test::readText(fs::path(VELLORUM_SOURCE_DIR) / "data/strip_colours.txt"));
    const Outcome scheme = vlt({"pack", "--ui-colours", (dir / "scheme.txt").string(),
                                photo.string(), "-o", (dir / "scheme.txt").string()});
    EXPECT_EQ(scheme.status, 1);
    EXPECT_NE(scheme.err.find("is also an input"), std::string::npos) << scheme.err;
}

TEST_F(VltTool, PackReplacesAFileInPlaceOrWritesStandardOutput) {
    const fs::path photo = dir / "a.png";
    test::writeFile(photo, vlt::encodeRgbPng(twoTone(40, 25, {200, 0, 0}, {0, 200, 0})));
    ASSERT_EQ(vlt({"pack", photo.string(), "-o", (dir / "fresh.vlt").string()}).status, 0);
    const std::string packed = test::readText(dir / "fresh.vlt");
    ASSERT_EQ(packed.size(), vlt::RecordSize);

    // An existing output keeps its permissions, and a link to it stays a link.
    test::writeText(dir / "own.vlt", std::string("old"));
    fs::permissions(dir / "own.vlt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("own.vlt", dir / "link.vlt");
    ASSERT_EQ(vlt({"pack", photo.string(), "-o", (dir / "link.vlt").string()}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.vlt"));
    EXPECT_EQ(test::readText(dir / "own.vlt"), packed);
    EXPECT_EQ(fs::status(dir / "own.vlt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Root replacing another's file gives it back to its owner.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((dir / "own.vlt").c_str(), 65534, 65534), 0);
        ASSERT_EQ(vlt({"pack", photo.string(), "-o", (dir / "own.vlt").string()}).status, 0);
        struct stat st {};
        ASSERT_EQ(::stat((dir / "own.vlt").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }

    const Outcome out = vlt({"pack", photo.string(), "-o", "-"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, packed);
    // Standard output sent into the input itself is refused before a byte.
    const std::string photoBytes = test::readText(photo);
    const std::string appended = "'" + std::string(VLT_EXECUTABLE) + "' pack '" + photo.string() +
                                 "' -o - >>'" + photo.string() + "' 2>'" +
                                 (dir / "stderr").string() + "'";
    EXPECT_NE(std::system(appended.c_str()), 0);
    EXPECT_NE(test::readText(dir / "stderr").find("-: standard output is also an input"),
              std::string::npos)
        << test::readText(dir / "stderr");
    EXPECT_EQ(test::readText(photo), photoBytes);
}

TEST_F(VltTool, PackOfFewerPhotosThanTheMenuNeedsNamesTheRowsThatEndEarly) {
    std::vector<std::string> photos;
    for (std::uint32_t n = 1; n <= 73; ++n) {
        photos.push_back((dir / (std::to_string(100 + n) + ".png")).string());
        test::writeFile(photos.back(), vlt::encodeRecordPng(goodRecord(n)));
    }
    const struct {
        std::size_t photos;
        bool quiet;
        std::vector<std::string> says, saysNot;
    } cases[] = {
        {20,
         false,
         {"out.vlt: 20 photos, but the built-in menu's slide shows need 73; 17 rows end early",
          "\nvlt:   row 0, VORN / QUARTINE 1995: at once (photo 28 is missing)\n",
          "\nvlt:   row 17, Pictures: Unknown People: after 2 of its 3 photos (photo 39 is "
          "missing)\n",
          "\nvlt:   row 24, Classrooms: Marble Orchard Workshop: after 1 of its 5 photos (photo 21 "
          "is missing)\n",
          "vlt new, vlt build"},
         {"row 5,", "row 6,", "row 20,"}},
        {72,
         false,
         {"out.vlt: 72 photos, but the built-in menu's slide shows need 73; 1 row ends early",
          "\nvlt:   row 19, Pictures: Miscellaneous Pictures: after 3 of its 4 photos (photo 73 "
          "is missing)\n"},
         {"row 0,", "row 23,"}},
        // Quiet, the warning is one line.
        {20,
         true,
         {"20 photos, but the built-in menu's slide shows need 73; 17 rows end"},
         {"\nvlt:"}},
        {73, false, {}, {"warning", "row"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.photos) + " photos" + (c.quiet ? ", quiet" : ""));
        std::vector<std::string> args = {"pack", "-j", "4"};
        if (c.quiet) args.push_back("-q");
        args.insert(args.end(), photos.begin(), photos.begin() + std::ptrdiff_t(c.photos));
        args.insert(args.end(), {"-o", (dir / "out.vlt").string()});
        const Outcome r = vlt(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fs::file_size(dir / "out.vlt"), c.photos * vlt::RecordSize);
        if (!c.says.empty()) {
            EXPECT_NE(r.err.find("vlt: warning: " + (dir / "out.vlt: ").string()),
                      std::string::npos)
                << r.err;
        }
        for (const std::string& line : c.says)
            EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
        for (const std::string& line : c.saysNot)
            EXPECT_EQ(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    }
}

TEST_F(VltTool, ReadingRefusesWhatIsNotARegularFile) {
    // A FIFO nobody writes to would hang a plain read, /dev/zero would
    // never end: each is refused at once, saying what it is.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path file;
        const char* says;
    };
    for (const char* command : {"info", "check", "unpack"})
        for (const Case& c : {Case{dir / "fifo", "is a FIFO (named pipe), not a photo file"},
                              Case{"/dev/zero", "is a character device, not a photo file"},
                              Case{dir / "folder", "is a folder, not a photo file"}}) {
            std::vector<std::string> args{command, c.file.string()};
            if (std::string(command) == "unpack") args.push_back((dir / "out").string());
            const Outcome r = vlt(args);
            EXPECT_EQ(r.status, 1) << command << " " << c.file;
            EXPECT_NE(r.err.find(c.file.string() + ": " + c.says), std::string::npos)
                << command << ": " << r.err;
        }
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// ---- check and info --------------------------------------------------------

TEST_F(VltTool, CheckNamesEachProblem) {
    struct Case {
        const char* name;
        std::size_t records;
        void (*spoil)(std::vector<vlt::Record>&);
        std::size_t extraBytes;
        const char* expected; // empty: the file is fine
    };
    const Case cases[] = {
        {"complete", 73, [](std::vector<vlt::Record>&) {}, 0, ""},
        {"longer", 75, [](std::vector<vlt::Record>&) {}, 0, ""},
        {"short", 72, [](std::vector<vlt::Record>&) {}, 0,
         "72 records; the photo lists need at least 73"},
        {"tail", 73, [](std::vector<vlt::Record>&) {}, 5,
         "4728799 bytes is not a whole number of 64778-byte records"},
        {"palette", 73, [](std::vector<vlt::Record>& r) { r[4].palette[3 * 200 + 1] = 64; }, 0,
         "record 5: 1 palette value above 63 (first: entry 200 green is 64)"},
        {"strip", 73,
         [](std::vector<vlt::Record>& r) {
             r[8].pixels[320 * 2 + 10] = 1;
             r[8].pixels[320 * 3] = 13;
         },
         0,
         "record 9: 2 pixels in strip entries 1..13, which stay lit during the fades (first at x "
         "10, y 2)"},
        {"border", 73,
         [](std::vector<vlt::Record>& r) {
             r[72].pixels[5] = 0;
             r[72].palette[0] = 20;
         },
         0, "record 73: 1 pixel in entry 0"},
    };
    for (const Case& c : cases) {
        auto records = goodFile(c.records);
        c.spoil(records);
        const fs::path path = dir / (std::string(c.name) + ".vlt");
        vlt::writePhotoFile(path, records);
        if (c.extraBytes) {
            std::ofstream(path, std::ios::binary | std::ios::app)
                << std::string(c.extraBytes, '\0');
        }
        const Outcome r = vlt({"check", path.string()});
        if (!*c.expected) {
            EXPECT_EQ(r.status, 0) << c.name;
            EXPECT_EQ(r.out, "") << c.name;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.name << ":\n" << r.out;
        EXPECT_NE(r.out.find(path.string() + ": "), std::string::npos) << c.name;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.name << ":\n" << r.out;
    }
}

TEST_F(VltTool, CheckRefusesWhatTheProgramWouldNotOpen) {
    vlt::writePhotoFile(dir / "real.vlt", goodFile(73));
    fs::create_symlink("real.vlt", dir / "report.vlt");
    fs::copy_file(dir / "real.vlt", dir / "my party report.vlt");
    fs::copy_file(dir / "real.vlt", dir / "REPORT.VLT");
    struct Case {
        const char* name;
        const char* problem; // empty: usable
    };
    for (const Case& c : {Case{"real.vlt", ""}, Case{"REPORT.VLT", ""},
                          Case{"report.vlt", "is a symbolic link, which the program does not open"},
                          Case{"my party report.vlt", "is not an 8.3 DOS file name"}}) {
        const Outcome r = vlt({"check", (dir / c.name).string()});
        if (!*c.problem) {
            EXPECT_EQ(r.status, 0) << c.name << r.out;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.out.find((dir / c.name).string() + ": "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.problem), std::string::npos) << r.out;
    }
}

TEST_F(VltTool, CheckOfAMissingFileSaysSo) {
    const Outcome r = vlt({"check", (dir / "nowhere.vlt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nowhere.vlt: cannot open"), std::string::npos) << r.err;
}

TEST_F(VltTool, InfoDescribesASmallFile) {
    auto records = goodFile(2);
    records[1].pixels.fill(20);
    records[1].pixels[0] = 3;
    for (int e = 1; e < 14; ++e)
        records[1].palette[std::size_t(e) * 3] = 1;
    vlt::writePhotoFile(dir / "two.vlt", records);
    const Outcome r = vlt({"info", (dir / "two.vlt").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 records, 129556 bytes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("incomplete: the photo lists need 73 records, 71 missing"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("     1   0..63   242 colours in 14..255             the sample scheme"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("     2   0..63   2 colours in 3..20, 1 px in 0..13  own colours"),
              std::string::npos)
        << r.out;
}

} // namespace

namespace {

TEST(SamplePhotoFile, SuitsTheProgram) {
    const fs::path sample = fs::path(VELLORUM_SAMPLE_DIR) / "report.vlt";
    const vlt::PhotoFile file = vlt::readPhotoFile(sample);
    EXPECT_EQ(file.records.size(), vlt::CompleteRecordCount);
    EXPECT_EQ(file.trailingBytes, 0u);
    for (const std::string& problem : vlt::findProblems(file.records, sample.string()))
        ADD_FAILURE() << problem;
    for (std::size_t n = 0; n < file.records.size(); ++n) {
        const vlt::Record& r = file.records[n];
        EXPECT_EQ(vlt::stripSchemeOf(r), vlt::defaultStripScheme()) << "photo " << n + 1;
        // A picture, not a test card: most of the 242 photo colours in use.
        std::array<bool, 256> used{};
        for (auto p : r.pixels)
            used[p] = true;
        EXPECT_GT(std::count(used.begin(), used.end(), true), 200) << "photo " << n + 1;
    }
}

} // namespace

// ---- web -------------------------------------------------------------------

namespace {

std::vector<std::uint8_t> gunzip(const std::vector<std::uint8_t>& packed) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
    std::vector<std::uint8_t> out(1 << 20);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

// A player of four small files, as make web leaves one before publishing.
fs::path fakePlayer(const fs::path& dir) {
    const fs::path player = dir / "player";
    fs::create_directories(player);
    for (const char* name : {"index.html", "page.js", "vellorum.js", "vellorum.wasm"})
        test::writeText(player / name, std::string("the player's ") + name);
    return player;
}

// The report put together again from the pieces report.json lists.
std::vector<std::uint8_t> reassembled(const fs::path& site, std::size_t& pieces) {
    const std::string manifest = test::readText(site / "report.json");
    std::smatch size;
    EXPECT_TRUE(std::regex_search(manifest, size, std::regex("\"bytes\": (\\d+),\n")));
    std::vector<std::uint8_t> report(std::stoul(size[1]));
    const std::regex piece("\\{\"file\": \"([^\"]+)\", \"offset\": (\\d+), \"bytes\": (\\d+), "
                           "\"packed\": (\\d+)\\}");
    pieces = 0;
    for (auto it = std::sregex_iterator(manifest.begin(), manifest.end(), piece);
         it != std::sregex_iterator(); ++it, ++pieces) {
        const auto packed = test::readBytes(site / (*it)[1].str());
        EXPECT_EQ(packed.size(), std::stoul((*it)[4]));
        const auto bytes = gunzip(packed);
        EXPECT_EQ(bytes.size(), std::stoul((*it)[3]));
        std::copy(bytes.begin(), bytes.end(), report.begin() + std::stol((*it)[2]));
    }
    return report;
}

} // namespace

TEST_F(VltTool, WebPublishesAFolderWhosePiecesMakeTheReportAgain) {
    vlt::writePhotoFile(dir / "summer.vlt", goodFile(73));
    const fs::path player = fakePlayer(dir);
    test::writeText(dir / "My Tune.mod", "a module of one's own");
    const fs::path site = dir / "site";
    Outcome o =
        vlt({"web", "summer.vlt", "My Tune.mod", "--player", player.string(), "-o", site.string()},
            "cd '" + dir.string() + "' && ");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("python3 -m http.server"), std::string::npos) << o.out;
    std::size_t pieces = 0;
    EXPECT_TRUE(reassembled(site, pieces) == test::readBytes(dir / "summer.vlt"));
    EXPECT_EQ(pieces, 73u); // one a photo: no data chunk in this one
    // The page as it is, the program gzipped, the module under its own name.
    EXPECT_EQ(test::readText(site / "index.html"), "the player's index.html");
    EXPECT_EQ(test::readText(site / "page.js"), "the player's page.js");
    const auto wasm = gunzip(test::readBytes(site / "vellorum.wasm.gz"));
    EXPECT_EQ(std::string(wasm.begin(), wasm.end()), "the player's vellorum.wasm");
    EXPECT_EQ(test::readText(site / "My Tune.mod"), "a module of one's own");
    EXPECT_NE(test::readText(site / "report.json").find("\"name\": \"My Tune.mod\""),
              std::string::npos);

    // Again into the same folder with another module: the report's pieces
    // and the old module make way, whatever else is there stays.
    test::writeText(site / "notes.txt", "mine");
    auto records = goodFile(74);
    records.erase(records.begin());
    vlt::writePhotoFile(dir / "summer.vlt", records);
    test::writeText(dir / "other.mod", "another");
    o = vlt({"web", (dir / "summer.vlt").string(), (dir / "other.mod").string(), "--player",
             player.string(), "-o", site.string(), "-q"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(reassembled(site, pieces) == test::readBytes(dir / "summer.vlt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(site / "report"), fs::directory_iterator()), 73);
    EXPECT_FALSE(fs::exists(site / "My Tune.mod"));
    EXPECT_EQ(test::readText(site / "notes.txt"), "mine");
    // Without a module, the player's own tune goes with the report.
    test::writeText(player / "amu-liz.mod", "the sample's tune");
    ASSERT_EQ(vlt({"web", (dir / "summer.vlt").string(), "--player", player.string(), "-o",
                   (dir / "plain").string()})
                  .status,
              0);
    EXPECT_EQ(test::readText(dir / "plain" / "amu-liz.mod"), "the sample's tune");
}

TEST_F(VltTool, WebRefusesWhatItCannotPublishAndWritesNothing) {
    const fs::path player = fakePlayer(dir);
    vlt::writePhotoFile(dir / "good.vlt", goodFile(73));
    vlt::writePhotoFile(dir / "short.vlt", goodFile(72));
    test::writeText(dir / "page.js", "a module by an unlucky name");
    fs::create_directories(dir / "taken" / "report");
    fs::create_directories(dir / "empty");
    const std::string p = player.string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
        fs::path untouched;
    };
    const Case cases[] = {
        {{"short.vlt", "--player", p, "-o", "out"}, 1, "the photo lists need at least 73", "out"},
        {{"good.vlt", "--player", p, "-o", "taken"}, 1, "was not written by vlt web", ""},
        {{"good.vlt", "--player", "empty", "-o", "out"}, 1, "not a web player", "out"},
        {{"good.vlt", "page.js", "--player", p, "-o", "out"}, 1, "the folder's own files", "out"},
        {{"good.vlt", "--player", p}, 2, "web needs -o DIR", ""},
        {{"--player", p, "-o", "out"}, 2, "web takes REPORT [MODULE] -o DIR", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"web"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = vlt(args, "cd '" + dir.string() + "' && ");
        EXPECT_EQ(o.status, c.status) << c.says;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        if (!c.untouched.empty()) {
            EXPECT_FALSE(fs::exists(dir / c.untouched / "report.json"));
        }
    }
    EXPECT_TRUE(fs::is_empty(dir / "taken" / "report"));
}
