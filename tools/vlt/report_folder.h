// Report folders: `vlt new` writes one to start from, `vlt build` turns one
// into a report.vlt (the photo records, then the data chunk). The folder's
// words and pictures are read and checked by the data-set library, the same
// one that builds the sample into the program.
#pragma once
#include "vlt/photo_packer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vlt {

// Writes the sample report's sources into `dir` and its photos into
// dir/photos. Refuses an existing `dir` that is not an empty folder; on a
// failure half-way, removes what it made. Throws Error.
void newReport(const std::filesystem::path& dir);

// Writes a report folder into `dir` made from a person's photos in the
// folder `pictures`, ready to build as it is: a menu row for each
// subfolder, or else for each day the photos' EXIF dates give (or for one
// month or year, when the days are more than the rows), the photos copied
// into dir/photos (at most MaxPhotos, spread evenly over the rows when
// there are more), captioned with when they were taken and their file
// names, and titled after the folder. Refuses `dir` as newReport does.
// Gives what the user is to be told: the photos left out, the files that
// are no pictures vlt reads. Throws Error.
std::vector<std::string> newReportFromPhotos(const std::filesystem::path& dir,
                                             const std::filesystem::path& pictures);

// What vlt new does before and after a failure half-way: refuses a `dir`
// that is anything but a new or empty folder (giving whether it existed),
// and takes back what it made.
bool startNewFolder(const std::filesystem::path& dir);
void undoNewFolder(const std::filesystem::path& dir, bool existed);

struct BuildOptions {
    unsigned threads = 0; // 0: one per processor
    bool strict = false;  // every warning a fault: a letter the fonts lack is not folded
    Progress progress;    // after each photo record
};

// What a build wrote, for its closing line.
struct BuildSummary {
    std::size_t photos = 0;
    std::size_t rows = 0; // the menu rows that open something
    std::size_t texts = 0;
    std::uintmax_t bytes = 0;
};

// Builds the folder into `output`. Gives every fault found, each as
// "file:line: what is wrong" or "file: what is wrong"; when there is any,
// nothing is written and an existing `output` stays as it was. Warnings go
// into `warnings`, and what was written into `summary`.
std::vector<std::string> buildReport(const std::filesystem::path& dir,
                                     const std::filesystem::path& output,
                                     const BuildOptions& options,
                                     std::vector<std::string>& warnings,
                                     BuildSummary* summary = nullptr);

// "wrote FILE: 20 photos in 3 menu rows, 1 text, 1,296,100 bytes".
std::string summaryLine(const BuildSummary& summary, const std::filesystem::path& output);

} // namespace vlt
