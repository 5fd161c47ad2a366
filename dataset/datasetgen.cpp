// datasetgen --sources DIR --output FILE [--photos FILE] [--art DIR] [--allow-missing]
// Checks the data set's sources, draws what they leave to be drawn (the
// film strip from the photo records of --photos), and writes the C++ that
// defines the built-in set; --art writes the drawn pictures as PNGs too.
// Any fault stops the build: nothing is written and the exit status is 1.
#include "dataset/art.h"
#include "dataset/folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Builds the data set in memory and writes it out as C++ source. main loads the photo records into
// one string, has packFolder fill a Folder from the sources and drawMissing add to it with photos
// looked up in that string, and stops if their shared report holds errors. The pictures go out
// before the C++ file, so a failed picture leaves an earlier output in place. The exit status is 2
// for wrong usage, 1 for a later failure and 0 for success.
const char* const Usage = "usage: datasetgen --sources DIR --output FILE [--photos FILE] "
                          "[--art DIR] [--allow-missing]\n";

// Writes through a temporary file, so that a half-written one never stands.
bool writeFile(const std::string& path, const void* bytes, size_t size) {
    // The temporary lies beside its target, so that the rename does not have to cross file
    // systems.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        if (!out) {
            std::fprintf(stderr, "datasetgen: cannot write %s\n", temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "datasetgen: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    dataset::Sources sources;
    std::string output, photoFile, artDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option with a value matches only when another argument follows, so a closing
        // `--output` falls through to the usage text.
        if (arg == "--sources" && i + 1 < argc)
            sources.dir = argv[++i];
        else if (arg == "--output" && i + 1 < argc)
            output = argv[++i];
        else if (arg == "--photos" && i + 1 < argc)
            photoFile = argv[++i];
        else if (arg == "--art" && i + 1 < argc)
            artDir = argv[++i];
        else if (arg == "--allow-missing")
            sources.allowMissing = true;
        else {
            std::fprintf(stderr, "%s", Usage);
            return 2;
        }
    }
    if (sources.dir.empty() || output.empty()) {
        std::fprintf(stderr, "%s", Usage);
        return 2;
    }

    // The photo records, whose pictures the film strip shows.
    std::string records;
    if (!photoFile.empty()) {
        std::ifstream in(photoFile, std::ios::binary);
        records.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Reading through the buffer iterators leaves the stream's state alone, so this catches a
        // file that did not open: failbit is set and eofbit is not.
        if (!in.eof() && !in) {
            std::fprintf(stderr, "datasetgen: cannot read %s\n", photoFile.c_str());
            return 1;
        }
    }
    auto photo = [&records](int number) -> std::optional<dataset::art::Photo> {
        // Photo numbers start at 1, so photo 3 begins at 2 * PhotoRecordBytes. Below 1 the
        // unsigned product is meaningless, which is why the next line tests the number first. A
        // record cut short at the end, or no --photos, gives no photo.
        const size_t at = static_cast<size_t>(number - 1) * data::PhotoRecordBytes;
        if (number < 1 || at + data::PhotoRecordBytes > records.size()) return std::nullopt;
        const auto* record = reinterpret_cast<const uint8_t*>(records.data()) + at;
        return dataset::art::Photo{record + data::PhotoPaletteOffset,
                                   record + data::PhotoPixelOffset};
    };

    dataset::Report report;
    dataset::Folder folder = dataset::packFolder(sources, report);
    // Runs even when packFolder found faults, so that one run reports those of both steps.
    dataset::art::drawMissing(folder, sources, photo, report);
    for (const dataset::Diagnostic& d : report.diagnostics())
        std::fprintf(stderr, "%s\n", d.text().c_str());
    if (report.suppressedCount() > 0)
        std::fprintf(stderr, "datasetgen: %d more faults not shown\n", report.suppressedCount());
    if (report.hasErrors()) {
        std::fprintf(stderr, "datasetgen: %d faults in the data set's sources\n",
                     report.errorCount());
        return 1;
    }

    std::string fault;
    // An empty string means failure, with the reason in `fault`.
    const std::string code = dataset::generateCpp(folder.set, fault);
    if (code.empty()) {
        std::fprintf(stderr, "datasetgen: %s\n", fault.c_str());
        return 1;
    }
    if (!artDir.empty()) {
        std::error_code ec;
        // The error code keeps this from throwing; a directory that could not be made shows when
        // writeFile cannot open its temporary there.
        std::filesystem::create_directories(artDir, ec);
        // The heights must match the planes: 479 rows of 80 bytes make 38,320 and 145 rows make
        // 11,600.
        const struct {
            const char* name;
            const dataset::Bytes& planes;
            int height;
            const std::array<uint8_t, 48>& palette;
        } pictures[] = {
            {"menu_background.png", folder.set.menuBackground, 479, folder.set.menuPalette},
            {"text_banner.png", folder.set.textBanner, 145, folder.set.textPalette},
        };
        for (const auto& p : pictures) {
            const dataset::Bytes png = dataset::art::planesAsPng(p.planes, p.height, p.palette);
            if (png.empty() || !writeFile(artDir + "/" + p.name, png.data(), png.size())) return 1;
        }
    }
    return writeFile(output, code.data(), code.size()) ? 0 : 1;
}
