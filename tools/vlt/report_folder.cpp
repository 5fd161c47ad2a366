#include "vlt/report_folder.h"

#include "dataset/art.h"
#include "dataset/data_set.h"
#include "dataset/folder.h"
#include "dataset/install.h"
#include "lib/file_names.h"
#include "lib/folder_files.h"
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
#include <sys/stat.h>

namespace vlt {

namespace fs = std::filesystem;

namespace {

bool pictureName(const fs::path& path) {
    return path.filename().string()[0] != '.' && looksLikePicture(path);
}

// A picture under photos/ that no caption line names is left out of the
// report: said, so that it is not left out without a word.
void checkUncaptioned(const fs::path& dir, const std::vector<dataset::PhotoSource>& photos,
                      bool strict, std::vector<std::string>& faults,
                      std::vector<std::string>& warnings) {
    std::error_code ec;
    const fs::path folder = dir / "photos";
    if (!fs::is_directory(folder, ec)) return;
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && pictureName(entry.path()))
            found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    std::erase_if(found, [&](const std::string& name) {
        return std::any_of(photos.begin(), photos.end(), [&](const dataset::PhotoSource& p) {
            return filenames::same(p.file, name);
        });
    });
    // A folder of photos not yet captioned is named by its first few.
    constexpr std::size_t Named = 5;
    auto say = [&](std::string line) {
        (strict ? faults : warnings)
            .push_back(strict ? std::move(line) : line.insert(line.find(": ") + 2, "warning: "));
    };
    for (std::size_t i = 0; i < found.size() && i < Named; ++i) {
        std::string message = "no line in captions.txt names it, so the report leaves it out";
        if (found[i].find(' ') != std::string::npos)
            message += "; names there may not hold spaces: rename the file";
        say((folder / found[i]).string() + ": " + message);
    }
    if (found.size() > Named)
        say(folder.string() + ": " + std::to_string(found.size() - Named) +
            " more photos have no line in captions.txt (" + std::to_string(found.size()) +
            " in all)");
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
        if (!fs::exists(fs::symlink_status(path, ec))) {
            errors[i] = (dir / "captions.txt").string() + ":" + std::to_string(photos[i].line) +
                        ": " + photos[i].file + " is not in photos/";
            return true;
        }
        PackOptions own = pack;
        own.folder = dir;
        const dataset::PhotoFraming& framing = photos[i].framing;
        own.framing = framing.kind == dataset::PhotoFraming::Fit ? Framing::Fit : Framing::Crop;
        own.attention = framing.kind == dataset::PhotoFraming::Attention;
        if (framing.kind == dataset::PhotoFraming::Centre ||
            framing.kind == dataset::PhotoFraming::Focus)
            own.focus = Focus{framing.x, framing.y};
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
                                     std::vector<std::string>& warnings, BuildSummary* summary) {
    std::vector<std::string> faults;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return {dir.string() + ": not a folder"};

    dataset::Report report;
    const dataset::DataSet builtin = dataset::builtinDataSet();
    const dataset::Sources sources{dir, false, options.strict};
    dataset::Folder folder = dataset::packFolder(sources, report, &builtin);
    const std::vector<dataset::PhotoSource>& photos = folder.photos;
    stopIfSignalled();
    for (dataset::Diagnostic d : report.diagnostics()) {
        if (options.strict) d.isError = true;
        (d.isError ? faults : warnings).push_back(d.text());
    }
    if (report.suppressedCount() > 0)
        faults.push_back(dir.string() + ": " + std::to_string(report.suppressedCount()) +
                         " more faults not shown");
    checkUncaptioned(dir, photos, options.strict, faults, warnings);

    PackOptions pack;
    pack.threads = options.threads;
    if (const fs::path scheme = dir / "strip_colours.txt"; fs::exists(scheme, ec)) {
        try {
            pack.scheme = readStripScheme(scheme, dir);
        } catch (const std::exception& e) {
            faults.push_back(e.what());
        }
    }
    // Refused before any work is done: an output that is a device, a folder
    // or one of the folder's sources. Until commit() the target stays as it was.
    OutputFile out(output, folderSources(dir));

    // The chunk reader's own checks, as the program will make them at start,
    // before the photos' long work (and again below, once the art is
    // drawn). The folder's reader knows each of its rules already and names
    // the line that breaks it; this is the last word should the two ever
    // differ.
    if (faults.empty())
        if (const auto parsed = dataset::parseChunk(dataset::encodeChunk(folder.set));
            const auto* fault = std::get_if<dataset::ChunkFault>(&parsed))
            faults.push_back(dir.string() +
                             ": the data set breaks a rule of the report file: " + fault->what);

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

    // And once more with the drawn art in it.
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
    if (summary) {
        summary->photos = records.size();
        summary->rows = std::size_t(std::count_if(
            set.menuRows.begin(), set.menuRows.end(),
            [](const dataset::MenuRow& row) { return row.kind != dataset::RowKind::Nothing; }));
        summary->texts = set.texts.size();
        summary->bytes = records.size() * RecordSize + chunk.size();
    }
    return {};
}

std::string summaryLine(const BuildSummary& summary, const fs::path& output) {
    auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string bytes = std::to_string(summary.bytes);
    for (int at = int(bytes.size()) - 3; at > 0; at -= 3)
        bytes.insert(std::size_t(at), ",");
    return "wrote " + (output == "-" ? std::string("standard output") : output.string()) + ": " +
           count(summary.photos, "photo", "photos") + " in " +
           count(summary.rows, "menu row", "menu rows") + ", " +
           count(summary.texts, "text", "texts") + ", " + bytes + " bytes";
}

bool startNewFolder(const fs::path& dir) {
    std::error_code ec;
    const bool existed = fs::exists(fs::symlink_status(dir, ec));
    struct stat st {};
    if (existed && ::stat(dir.c_str(), &st) != 0)
        throw Error(dir.string() + ": is a symbolic link to nothing (" +
                    fs::read_symlink(dir, ec).string() + ")");
    if (existed && !S_ISDIR(st.st_mode))
        throw Error(dir.string() + ": is " + folderfiles::kindOf(st.st_mode) + ", not a folder");
    if (existed && !fs::is_empty(dir, ec))
        throw Error(dir.string() + ": is not empty; vlt new starts a report in a new folder");
    return existed;
}

void undoNewFolder(const fs::path& dir, bool existed) {
    std::error_code ec;
    if (existed) {
        for (const auto& entry : fs::directory_iterator(dir, ec))
            fs::remove_all(entry.path(), ec);
    } else {
        fs::remove_all(dir, ec);
    }
}

void newReport(const fs::path& dir) {
    const bool existed = startNewFolder(dir);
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
        undoNewFolder(dir, existed);
        throw;
    }
}

} // namespace vlt
