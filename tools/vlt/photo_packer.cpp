#include "vlt/photo_packer.h"

#include "vlt/image_io.h"
#include "vlt/interruption.h"
#include "vlt/parallel.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <optional>

namespace vlt {

bool looksLikePicture(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* known : {".png", ".jpg", ".jpeg", ".webp", ".tif", ".tiff", ".heic", ".heif"})
        if (ext == known) return true;
    return false;
}

std::vector<std::filesystem::path> expandInputs(const std::vector<std::filesystem::path>& inputs) {
    std::vector<std::filesystem::path> paths;
    for (const auto& input : inputs) {
        std::error_code ec;
        const auto status = std::filesystem::status(input, ec);
        if (!std::filesystem::exists(status))
            throw Error(input.string() + ": no such file or folder");
        if (!std::filesystem::is_directory(status)) {
            paths.push_back(input);
            continue;
        }
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(input, ec))
            if (!entry.is_directory() && looksLikePicture(entry.path()))
                found.push_back(entry.path());
        if (ec) throw Error(input.string() + ": cannot list: " + ec.message());
        if (found.empty())
            throw Error(input.string() + ": folder holds no pictures (" + std::string(ReadFormats) +
                        " files)");
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.filename().string() < b.filename().string();
        });
        paths.insert(paths.end(), found.begin(), found.end());
    }
    return paths;
}

Record packPhoto(const std::filesystem::path& path, std::size_t photoNumber,
                 const PackOptions& options, MemoryBudget* budget) {
    const Framing framing = options.framing;
    LoadedImage loaded = loadImage(
        path, [framing](int w, int h) { return decodeShrinkFor(w, h, framing); }, budget,
        options.folder);
    if (loaded.record) return *loaded.record;
    try {
        const Focus focus = options.attention && options.framing == Framing::Crop
                                ? attentionFocus(loaded.image)
                            : options.focus ? *options.focus
                                            : defaultFocus(loaded.image.width, loaded.image.height);
        const RgbImage photo = scaleToPhoto(loaded.image, options.framing, focus);
        return quantisePhoto(photo, options.scheme, makeHeader(photoNumber), options.quantise);
    } catch (const Error& e) {
        throw Error(path.string() + ": " + e.what());
    } catch (const std::bad_alloc&) {
        throw Error(path.string() + ": out of memory");
    }
}

std::vector<Record> packPhotos(const std::vector<std::filesystem::path>& paths,
                               const PackOptions& options, const Progress& progress) {
    const std::size_t total = paths.size();
    std::vector<Record> records(total);
    std::vector<std::optional<std::string>> errors(total);
    std::mutex progressLock;
    std::size_t done = 0;
    forEachIndex(total, jobThreads(options.threads, total), [&](std::size_t i) {
        try {
            records[i] = packPhoto(paths[i], i + 1, options);
        } catch (const std::bad_alloc&) {
            errors[i] = paths[i].string() + ": out of memory";
            return false;
        } catch (const std::exception& e) {
            errors[i] = e.what();
            return false;
        }
        if (progress) {
            std::lock_guard lock(progressLock);
            progress(++done, total, paths[i]);
        }
        return true;
    });

    stopIfSignalled();
    // Every index below a failing one was handed out, and so packed, before
    // it: the first error in input order is among those seen.
    for (const auto& e : errors)
        if (e) throw Error(*e);
    return records;
}

} // namespace vlt
