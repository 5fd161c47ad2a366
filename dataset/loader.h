// The loader's part of a start: the data set the program runs on, read from
// the data chunk of the report file before the program is loaded, or the
// built-in set when the file has none (or there is no file).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dataset {

struct LoadedReport {
    std::string path;        // the report file found, "" when none
    std::string title;       // the report's title, for the window
    bool ownDataSet = false; // from the file's chunk, not the built-in set
    // The photos each slide show of the menu shows, top row first, by their
    // numbers from 1: what a host that fetches the photo file piece by piece
    // fetches ahead.
    std::vector<std::vector<uint8_t>> slideShows;
};

// Finds `photoFile` in `directory` as the stand-in DOS does (filenames::find), reads its chunk and
// fills the program's data set. On a fault the data set is left as it was and `error` is the one
// line to show: the file, the byte the fault is at, and what is wrong. `photoFile` nullptr: the
// built-in set.
bool loadReportData(const std::string& directory, const char* photoFile, LoadedReport& report,
                    std::string& error);

// The built-in set again, once a run on a report's own set has ended.
void restoreBuiltinData();

} // namespace dataset
