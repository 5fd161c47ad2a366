// A report.vlt with a data chunk of its own, end to end: the program shows
// the report's own data, and a chunk it cannot use ends the start with one
// line on standard error before any screen.
#include "system_fixture.h"

#include "data/program_set.h"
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
    const Bytes good = data::encodeChunk(data::builtinDataSet());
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
             file[RecordsEnd + 8] = data::ChunkVersion + 1;
             return file;
         },
         RecordsEnd + 8, "is newer than this program's"},
        {"bad size",
         [] {
             data::DataSet set = data::builtinDataSet();
             set.glyphFont.resize(1000);
             return reportWith(data::encodeChunk(set));
         },
         0, "GLYF section has 1000 bytes, need 1183"},
        {"bad range",
         [] {
             data::DataSet set = data::builtinDataSet();
             set.photoLists[3][1] = 74;
             return reportWith(data::encodeChunk(set));
         },
         0, "photo list 3 names photo 74, the file holds 73"},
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
    data::DataSet set = data::builtinDataSet();
    const std::string own = "A caption of our own, from the chunk  ";
    ASSERT_EQ(own.size(), 38u);
    std::copy(own.begin(), own.end(), set.captions.begin() + 27 * 76);

    ScratchDirectory plain, report;
    writeFile(plain / "report.vlt", sampleFile("report.vlt"));
    writeFile(report / "report.vlt", reportWith(data::encodeChunk(set)));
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

} // namespace
