// Turning photos into records: one photo at a time or a whole list of them,
// several at once.
#pragma once
#include "vlt/quantise.h"
#include "vlt/resample.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vlt {

struct PackOptions {
    Framing framing = Framing::Crop;
    std::optional<Focus> focus; // where a crop is centred; none: defaultFocus
    bool attention = false;     // a crop about the most interesting part instead
    StripScheme scheme = defaultStripScheme();
    QuantiseSettings quantise;
    // 0: one per processor. However many there are, fewer photos are
    // decoded at once while their memory would pass the process's budget.
    unsigned threads = 0;
    // When set, every photo lies in this folder and is read only from inside
    // it (a report folder's photos/).
    std::filesystem::path folder;
};

// A name that marks a picture vlt reads: one of the extensions of
// ReadFormats, in any case.
bool looksLikePicture(const std::filesystem::path& path);

// Folders stand for their picture files in name order; files are taken
// as given, whatever their name. Throws Error for a missing input or a folder
// without pictures.
std::vector<std::filesystem::path> expandInputs(const std::vector<std::filesystem::path>& inputs);

// A record written by `vlt unpack` comes back as it was; anything else is
// framed, scaled and quantised. `photoNumber` goes into a new record's header.
Record packPhoto(const std::filesystem::path& path, std::size_t photoNumber,
                 const PackOptions& options, MemoryBudget* budget = nullptr);

// Called after each photo with the number done so far and the photo's file.
using Progress =
    std::function<void(std::size_t done, std::size_t total, const std::filesystem::path&)>;

// All or nothing: the first failing input, in input order, is the one reported.
std::vector<Record> packPhotos(const std::vector<std::filesystem::path>& paths,
                               const PackOptions& options, const Progress& progress = {});

} // namespace vlt
