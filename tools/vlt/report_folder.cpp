#include "vlt/report_folder.h"

#include "dataset/art.h"
#include "dataset/data_set.h"
#include "dataset/folder.h"
#include "dataset/install.h"
#include "lib/file_names.h"
#include "sample.h"
#include "vlt/image_io.h"
#include "vlt/interruption.h"
#include "vlt/output_file.h"
#include "vlt/parallel.h"
#include "vlt/sample_sources.h"
#include "vlt/strip_scheme.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace vlt {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool pictureName(const fs::path& path) {
    static const std::set<std::string> extensions{".png", ".jpg",  ".jpeg", ".webp",
                                                  ".tif", ".tiff", ".heic", ".heif"};
    return path.filename().string()[0] != '.' && extensions.count(lowerExtension(path)) > 0;
}

// Every picture under photos/ needs its caption line, or it would be left
// out of the report without a word.
void checkUncaptioned(const fs::path& dir, const std::vector<dataset::PhotoSource>& photos,
                      std::vector<std::string>& faults) {
    std::error_code ec;
    const fs::path folder = dir / "photos";
    if (!fs::is_directory(folder, ec)) return;
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && pictureName(entry.path()))
            found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    for (const std::string& name : found)
        if (std::none_of(photos.begin(), photos.end(), [&](const dataset::PhotoSource& p) {
                return filenames::same(p.file, name);
            }))
            faults.push_back((folder / name).string() +
                             ": has no line in captions.txt; every photo needs a caption "
                             "(a photo left out of the report goes elsewhere)");
}

// Every file the folder's build may read: its texts at the top (captions,
// menu, index, strip colours) and everything in its folders (photos/,
// texts/, art/, fonts/, console/). A report built into the folder itself,
// beside them, is none of these.
std::vector<fs::path> folderSources(const fs::path& dir) {
    std::vector<fs::path> sources;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (it.depth() > 0 || extension == ".txt") sources.push_back(it->path());
    }
    return sources;
}

// Packs every photo, all of them even past a fault, so that one run names
// every unreadable picture.
std::vector<Record> packAll(const fs::path& dir, const std::vector<dataset::PhotoSource>& photos,
                            const PackOptions& pack, const BuildOptions& options,
                            std::vector<std::string>& faults) {
    const size_t total = photos.size();
    std::vector<Record> records(total);
    std::vector<std::optional<std::string>> errors(total);
    std::mutex progressLock;
    size_t done = 0;
    forEachIndex(total, jobThreads(options.threads, total), [&](size_t i) {
        const fs::path path = filenames::resolve(dir, fs::path("photos") / photos[i].file);
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            errors[i] = (dir / "captions.txt").string() + ":" + std::to_string(photos[i].line) +
                        ": " + photos[i].file + " is not in photos/";
            return true;
        }
        PackOptions own = pack;
        const dataset::PhotoFraming& framing = photos[i].framing;
        own.framing = framing.kind == dataset::PhotoFraming::Fit ? Framing::Fit : Framing::Crop;
        own.attention = framing.kind == dataset::PhotoFraming::Attention;
        own.focus = {framing.x, framing.y};
        try {
            records[i] = packPhoto(path, i + 1, own);
        } catch (const std::bad_alloc&) {
            errors[i] = path.string() + ": out of memory";
            return true;
        } catch (const std::exception& e) {
            const std::string what = e.what();
            errors[i] = what.rfind(path.string(), 0) == 0 ? what : path.string() + ": " + what;
            return true;
        }
        if (options.progress) {
            std::lock_guard lock(progressLock);
            options.progress(++done, total, path);
        }
        return true;
    });
    stopIfSignalled();
    for (const auto& e : errors)
        if (e) faults.push_back(*e);
    return records;
}

} // namespace

std::vector<std::string> buildReport(const fs::path& dir, const fs::path& output,
                                     const BuildOptions& options,
                                     std::vector<std::string>& warnings) {
    std::vector<std::string> faults;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return {dir.string() + ": not a folder"};

    dataset::Report report;
    const dataset::DataSet builtin = dataset::builtinDataSet();
    const dataset::Sources sources{dir, false};
    dataset::Folder folder = dataset::packFolder(sources, report, &builtin);
    const std::vector<dataset::PhotoSource>& photos = folder.photos;
    for (const dataset::Diagnostic& d : report.diagnostics())
        (d.isError ? faults : warnings).push_back(d.text());
    if (report.suppressedCount() > 0)
        faults.push_back(dir.string() + ": " + std::to_string(report.suppressedCount()) +
                         " more faults not shown");
    checkUncaptioned(dir, photos, faults);

    PackOptions pack;
    pack.threads = options.threads;
    if (const fs::path scheme = dir / "strip_colours.txt"; fs::exists(scheme, ec)) {
        try {
            pack.scheme = readStripScheme(scheme);
        } catch (const std::exception& e) {
            faults.push_back(e.what());
        }
    }
    // Refused before any work is done: an output that is a device, a folder
    // or one of the folder's sources. Until commit() the target stays as it was.
    OutputFile out(output, folderSources(dir));

    const std::vector<Record> records = packAll(dir, photos, pack, options, faults);
    if (!faults.empty()) return faults;

    // What the folder leaves out of its art and console screens is drawn
    // from its index, the film strip from the photos as the program shows them.
    dataset::Report drawing;
    dataset::art::drawMissing(
        folder, sources,
        [&records](int number) -> std::optional<dataset::art::Photo> {
            if (number < 1 || static_cast<size_t>(number) > records.size()) return std::nullopt;
            const Record& record = records[static_cast<size_t>(number) - 1];
            return dataset::art::Photo{record.palette.data(), record.pixels.data()};
        },
        drawing);
    for (const dataset::Diagnostic& d : drawing.diagnostics())
        (d.isError ? faults : warnings).push_back(d.text());
    if (!faults.empty()) return faults;
    const dataset::DataSet& set = folder.set;

    // The chunk reader's own checks, as the program will make them at start.
    const dataset::Bytes chunk = dataset::encodeChunk(set);
    const auto parsed = dataset::parseChunk(chunk);
    if (const auto* fault = std::get_if<dataset::ChunkFault>(&parsed))
        return {dir.string() + ": the data set breaks a rule of the report file: " + fault->what};

    std::array<std::uint8_t, RecordSize> bytes;
    for (const Record& record : records) {
        serialise(record, bytes);
        out.write(bytes);
    }
    out.write(chunk);
    out.commit();
    return {};
}

void newReport(const fs::path& dir) {
    std::error_code ec;
    const bool existed = fs::exists(fs::symlink_status(dir, ec));
    struct stat st {};
    if (existed && ::stat(dir.c_str(), &st) != 0)
        throw Error(dir.string() + ": is a symbolic link to nothing (" +
                    fs::read_symlink(dir, ec).string() + ")");
    if (existed && !S_ISDIR(st.st_mode))
        throw Error(dir.string() + ": is " + fileKind(st.st_mode) + ", not a folder");
    if (existed && !fs::is_empty(dir, ec))
        throw Error(dir.string() + ": is not empty; vlt new starts a report in a new folder");
    try {
        fs::create_directories(dir);
        for (std::size_t i = 0; i < SampleSourceCount; ++i) {
            const SampleSource& source = SampleSources[i];
            const fs::path path = dir / source.path;
            fs::create_directories(path.parent_path());
            writeOutput(path, std::span(source.bytes, source.size));
        }
        // The photos by the names the sample's captions give them.
        dataset::Report report;
        std::vector<dataset::PhotoSource> photos;
        dataset::readFolder(dir, report, nullptr, &photos);
        const std::vector<Record> records = photogen::sampleRecords();
        fs::create_directories(dir / "photos");
        for (std::size_t n = 0; n < photos.size() && n < records.size(); ++n)
            writeOutput(dir / "photos" / photos[n].file, encodeRecordPng(records[n]));
    } catch (...) {
        if (existed) {
            for (const auto& entry : fs::directory_iterator(dir, ec))
                fs::remove_all(entry.path(), ec);
        } else {
            fs::remove_all(dir, ec);
        }
        throw;
    }
}

} // namespace vlt
