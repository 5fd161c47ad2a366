// Report folders: `vlt new` writes one to start from, `vlt build` turns one
// into a report.vlt (the photo records, then the data chunk). The folder's
// words and pictures are read and checked by the data-set library, the same
// one that builds the sample into the program.
#pragma once
#include "vlt/photo_packer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vlt {

// Writes the sample report's sources into `dir` and its photos into
// dir/photos. Refuses an existing `dir` that is not an empty folder; on a
// failure half-way, removes what it made. Throws Error.
void newReport(const std::filesystem::path& dir);

struct BuildOptions {
    unsigned threads = 0; // 0: one per processor
    Progress progress;    // after each photo record
};

// Builds the folder into `output`. Gives every fault found, each as
// "file:line: what is wrong" or "file: what is wrong"; when there is any,
// nothing is written and an existing `output` stays as it was. Warnings go
// into `warnings`.
std::vector<std::string> buildReport(const std::filesystem::path& dir,
                                     const std::filesystem::path& output,
                                     const BuildOptions& options,
                                     std::vector<std::string>& warnings);

} // namespace vlt
