// A report.vlt with a data chunk of its own, end to end: the program shows
// the report's own data, a small report of one's own runs through every
// row, and a chunk it cannot use ends the start with one line on standard
// error before any screen.
#include "system_fixture.h"

#include "dataset/install.h"
#include "lib/png_io.h"

namespace {

using namespace sys;

Bytes reportWith(const Bytes& chunk) {
    Bytes file = sampleFile("report.vlt");
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

constexpr size_t RecordsEnd = RecordBytes * Photos;

TEST(ReportChunk, AChunkTheProgramCannotUseEndsTheStartBeforeAnyScreen) {
    const Bytes good = dataset::encodeChunk(dataset::builtinDataSet());
    struct Case {
        const char* name;
        std::function<Bytes()> file;
        size_t offset;
        const char* says;
    } cases[] = {
        {"cut", [&] { return reportWith(Bytes(good.begin(), good.begin() + 5000)); },
         RecordsEnd + 5000, "cut short: 5000 of its"},
        {"cut in its magic", [&] { return reportWith(Bytes(good.begin(), good.begin() + 5)); },
         RecordsEnd + 5, "cut short in its header"},
        {"newer version",
         [&] {
             Bytes file = reportWith(good);
             file[RecordsEnd + 8] = dataset::ChunkVersion + 1;
             return file;
         },
         RecordsEnd + 8, "is newer than this program's"},
        {"bad size",
         [] {
             dataset::DataSet set = dataset::builtinDataSet();
             set.glyphFont.resize(1000);
             return reportWith(dataset::encodeChunk(set));
         },
         0, "GLYF section has 1000 bytes, need 1183"},
        {"bad range",
         [] {
             dataset::DataSet set = dataset::builtinDataSet();
             set.photoLists[3][1] = 74;
             return reportWith(dataset::encodeChunk(set));
         },
         0, "photo list 3 names photo 74, the file holds 73"},
        {"terminal codes in the credits",
         [] {
             dataset::DataSet set = dataset::builtinDataSet();
             const std::string codes = "\x1B]0;owned\x07\x1B[2J\r\n$";
             set.exitScreen.assign(codes.begin(), codes.end());
             return reportWith(dataset::encodeChunk(set));
         },
         0, "the credits screen holds byte 0x1B, a control code"},
        {"fewer records than it counts",
         [&] {
             Bytes file = reportWith(good);
             file.erase(file.begin(), file.begin() + RecordBytes);
             return file;
         },
         RecordsEnd - RecordBytes + 10, "counts 73 photos, but 72 photo records come before it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir;
        const fs::path frames = dir / "frames";
        fs::create_directory(frames);
        writeFile(dir / "REPORT.VLT", c.file());
        const Outcome o = runVellorum(dir.path(), FirstSlideShow + " wait:60 Esc Esc",
                                      {"--frames", frames.string()});
        EXPECT_EQ(o.status, 1) << o;
        const std::string prefix =
            "vellorum: " + (dir / "REPORT.VLT").string() + ": data chunk at byte ";
        EXPECT_EQ(o.err.rfind(prefix, 0), 0u) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        if (c.offset != 0) {
            EXPECT_NE(o.err.find(prefix + std::to_string(c.offset) + ":"), std::string::npos)
                << o.err;
        }
        EXPECT_TRUE(fs::is_empty(frames)) << "a frame was shown";
        EXPECT_TRUE(o.out.empty()) << o.out;
    }
}

// What reaches the terminal is the text screen's characters and line ends:
// no control byte and no C1 code, whatever the credits hold.
TEST(ReportChunk, NoControlCodeReachesTheTerminal) {
    dataset::DataSet set = dataset::builtinDataSet();
    // Every character a chunk's screen may hold: the printable ASCII but
    // the "$", and 80h..FFh, where C1 codes would be in another code page.
    std::string all;
    for (int c = 0x20; c < 0x100; ++c)
        if (c != '$' && c != 0x7F) all += static_cast<char>(c);
    std::string screen;
    for (size_t at = 0; at < all.size(); at += 70)
        screen += all.substr(at, 70) + "\r\n";
    screen += "\r\n\r\n$";
    set.exitScreen.assign(screen.begin(), screen.end());
    ScratchDirectory dir;
    writeFile(dir / "report.vlt", reportWith(dataset::encodeChunk(set)));
    const Outcome o = runVellorum(dir.path(), "1 wait:30 Esc wait:300");
    ASSERT_EQ(o.status, 0) << o;
    ASSERT_NE(o.out.find("\u2591\u2592\u2593"), std::string::npos) << o.out;
    for (size_t i = 0; i < o.out.size(); ++i) {
        const auto c = static_cast<uint8_t>(o.out[i]);
        EXPECT_TRUE(c >= 0x20 || c == '\n') << "byte " << int(c) << " at " << i;
        if (c == 0xC2 && i + 1 < o.out.size()) {
            EXPECT_FALSE(static_cast<uint8_t>(o.out[i + 1]) < 0xA0) << "a C1 code at " << i;
        }
    }
}

// Two names of one file differing in case only: the loader reads the chunk
// of the very file the stand-in DOS opens for the photos (the first in byte
// order), so a damaged chunk there is refused however the folder lists them.
TEST(ReportChunk, OfTwoNamesDifferingInCaseTheOneDosOpensIsLoaded) {
    Bytes damaged = reportWith(dataset::encodeChunk(dataset::builtinDataSet()));
    damaged[RecordsEnd + 30] ^= 0x40;
    const Bytes good = reportWith(dataset::encodeChunk(dataset::builtinDataSet()));
    for (const bool damagedFirst : {true, false}) {
        SCOPED_TRACE(damagedFirst ? "damaged written first" : "damaged written last");
        ScratchDirectory dir;
        // "Report.vlt" comes before "rEPORT.VLT" in byte order; which entry
        // the folder lists first follows from the order they are made in.
        if (damagedFirst) writeFile(dir / "Report.vlt", damaged);
        writeFile(dir / "rEPORT.VLT", good);
        if (!damagedFirst) writeFile(dir / "Report.vlt", damaged);
        const Outcome o = runVellorum(dir.path(), FirstSlideShow + " wait:60 Esc Esc");
        EXPECT_EQ(o.status, 1) << o;
        EXPECT_EQ(o.err.rfind("vellorum: " + (dir / "Report.vlt").string() + ": data chunk", 0), 0u)
            << o.err;
    }
}

pngio::RgbaImage shot(const fs::path& file) {
    pngio::Bytes png;
    pngio::RgbaImage image;
    std::string error;
    EXPECT_TRUE(pngio::readFile(file.string(), png, error) && pngio::decodeRgba(png, image, error))
        << error;
    return image;
}

// The rows of the photo screen in which two pictures differ.
std::vector<int> rowsThatDiffer(const pngio::RgbaImage& a, const pngio::RgbaImage& b) {
    std::vector<int> rows;
    if (a.width != b.width || a.height != b.height) return {-1};
    const size_t stride = 4 * static_cast<size_t>(a.width);
    for (int y = 0; y < a.height; ++y)
        if (!std::equal(a.rgba.begin() + y * stride, a.rgba.begin() + (y + 1) * stride,
                        b.rgba.begin() + y * stride))
            rows.push_back(y);
    return rows;
}

TEST(ReportChunk, TheProgramShowsTheCaptionTheChunkHolds) {
    // Photo 28 opens row 0's slide show; its caption is entry 27.
    dataset::DataSet set = dataset::builtinDataSet();
    const std::string own = "A caption of our own, from the chunk  ";
    ASSERT_EQ(own.size(), 38u);
    std::copy(own.begin(), own.end(), set.captions.begin() + 27 * 76);

    ScratchDirectory plain, report;
    writeFile(plain / "report.vlt", sampleFile("report.vlt"));
    writeFile(report / "report.vlt", reportWith(dataset::encodeChunk(set)));
    const std::string keys =
        "1 wait:60 shot:menu Up Up Up Up Up Up Enter wait:60 shot:photo Esc Esc";
    for (const ScratchDirectory* dir : {&plain, &report}) {
        const Outcome o = runVellorum(dir->path(), keys, {"--shots", dir->path().string()});
        ASSERT_EQ(o.status, 0) << o;
    }
    EXPECT_TRUE(rowsThatDiffer(shot(plain / "menu.png"), shot(report / "menu.png")).empty());
    // The caption strip is rows 0..29 of the photo screen; its first line
    // holds the caption's first line.
    const std::vector<int> rows =
        rowsThatDiffer(shot(plain / "photo.png"), shot(report / "photo.png"));
    ASSERT_FALSE(rows.empty()) << "the caption did not change";
    EXPECT_GE(rows.front(), 0);
    EXPECT_LT(rows.back(), 30);
}

TEST(ReportChunk, ACaptionInLettersTheFontLacksShowsTheLettersItWasFoldedTo) {
    // One photo, opened by row 6, which the menu starts on; its caption in
    // UTF-8, in the folded letters the font has, or none.
    const std::string captions[] = {
        "Caf\xC3\xA9 with Zo\xC3\xAB | \xE2\x80\x9CStra\xC3\x9F"
        "e\xE2\x80\x9D \xE2\x80\x93 na\xC3\xAFve\xE2\x80\xA6",
        "Cafe with Zoe | \"Strasse\" - naive...",
        " | ",
    };
    ScratchDirectory dir;
    pngio::RgbImage photo{64, 40, {}};
    for (int i = 0; i < 64 * 40; ++i)
        photo.rgb.insert(photo.rgb.end(), {uint8_t(90), uint8_t(140), uint8_t(200)});
    pngio::Bytes png;
    std::string error;
    ASSERT_TRUE(pngio::encodeRgb(photo, png, error)) << error;
    std::vector<fs::path> shots;
    for (size_t k = 0; k < std::size(captions); ++k) {
        const fs::path folder = dir / ("folder" + std::to_string(k)),
                       run = dir / ("run" + std::to_string(k));
        fs::create_directories(run);
        fs::create_directories(folder / "photos");
        writeFile(folder / "photos" / "photo.png", png);
        const std::string caption = "photo.png | " + captions[k] + "\n";
        writeFile(folder / "captions.txt", Bytes(caption.begin(), caption.end()));
        const std::string menu = "\n\n\n\n\n\n   Row | photos photo.png\n";
        writeFile(folder / "menu.txt", Bytes(menu.begin(), menu.end()));
        const std::string build = std::string("'") + VLT_EXECUTABLE + "' build -q '" +
                                  folder.string() + "' -o '" + (run / "report.vlt").string() +
                                  "' 2>/dev/null";
        ASSERT_EQ(std::system(build.c_str()), 0) << captions[k];
        const Outcome o = runVellorum(run, "1 wait:60 Enter wait:60 shot:photo Esc Esc",
                                      {"--shots", run.string()});
        ASSERT_EQ(o.status, 0) << o;
        shots.push_back(run / "photo.png");
    }
    EXPECT_TRUE(rowsThatDiffer(shot(shots[0]), shot(shots[1])).empty());
    const std::vector<int> rows = rowsThatDiffer(shot(shots[0]), shot(shots[2]));
    ASSERT_FALSE(rows.empty()) << "no caption shown";
    EXPECT_LT(rows.back(), 30); // the caption strip, both of its lines
    EXPECT_GT(rows.back(), 16);
}

// Photo n (from 1) of the small report below: a flat colour of its own.
std::array<int, 3> colourOf(int n) {
    return {40 + 10 * n, 220 - 8 * n, 30 + (n * 37) % 190};
}

TEST(ReportChunk, AReportOfThreeRowsAndTwentyPhotosRunsThroughEveryPhoto) {
    // Twenty photos of a size no record has, three rows of slide shows, the
    // last in reverse order, and nothing else: the rest is the sample's.
    ScratchDirectory dir;
    const fs::path folder = dir / "summer", run = dir / "run", shots = dir / "shots";
    for (const fs::path& d : {folder / "photos", run, shots})
        fs::create_directories(d);
    std::string captions;
    for (int n = 1; n <= 20; ++n) {
        const std::array<int, 3> c = colourOf(n);
        pngio::RgbImage photo{64, 40, {}};
        for (int i = 0; i < 64 * 40; ++i)
            photo.rgb.insert(photo.rgb.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])});
        pngio::Bytes png;
        std::string error;
        ASSERT_TRUE(pngio::encodeRgb(photo, png, error)) << error;
        const std::string name = (n < 10 ? "p0" : "p") + std::to_string(n) + ".png";
        writeFile(folder / "photos" / name, png);
        captions += name + " | Photo " + std::to_string(n) + " | of twenty\n";
    }
    writeFile(folder / "captions.txt", Bytes(captions.begin(), captions.end()));
    const std::string menu =
        "    The first week | photos p01.png p02.png p03.png p04.png p05.png p06.png p07.png\n"
        "    The second week | photos p08.png p09.png p10.png p11.png p12.png p13.png p14.png\n"
        "    Going home | photos p20.png p19.png p18.png p17.png p16.png p15.png\n";
    writeFile(folder / "menu.txt", Bytes(menu.begin(), menu.end()));
    const std::string build = std::string("'") + VLT_EXECUTABLE + "' build -q '" + folder.string() +
                              "' -o '" + (run / "report.vlt").string() + "'";
    ASSERT_EQ(std::system(build.c_str()), 0);

    // Each row from its first photo to its last, one step past the end
    // (where the show stays), and back to the menu; row 6 is lit at start.
    const std::vector<std::vector<int>> rows = {
        {1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14}, {20, 19, 18, 17, 16, 15}};
    std::string keys = "1 wait:60 Up Up Up Up Up Up";
    for (size_t r = 0; r < rows.size(); ++r) {
        keys += r == 0 ? " Enter" : " Down Enter";
        for (size_t i = 0; i < rows[r].size(); ++i)
            keys += std::string(i == 0 ? "" : " Equals") + " wait:120 shot:r" + std::to_string(r) +
                    "_" + std::to_string(i);
        keys += " Equals wait:120 shot:r" + std::to_string(r) + "_past Esc wait:60";
    }
    keys += " Esc";
    const Outcome o = runVellorum(run, keys, {"--shots", shots.string()});
    ASSERT_EQ(o.status, 0) << o;
    EXPECT_TRUE(o.err.empty()) << o.err;

    // The middle of the photo area shows each photo's own colour, in turn.
    auto centre = [](const pngio::RgbaImage& image) {
        const size_t at =
            4 * (static_cast<size_t>(image.height / 2) * image.width + image.width / 2);
        return std::array<int, 3>{image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
    };
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i <= rows[r].size(); ++i) {
            const std::string name =
                "r" + std::to_string(r) + "_" + (i < rows[r].size() ? std::to_string(i) : "past");
            SCOPED_TRACE(name);
            const int photo = rows[r][std::min(i, rows[r].size() - 1)];
            const std::array<int, 3> seen = centre(shot(shots / (name + ".png")));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(seen[k], colourOf(photo)[k], 4) << "photo " << photo;
        }
}

} // namespace
