// The data chunk of a report file as vlt shows, checks and unpacks it: the
// menu rows and the photos each opens, every rule of `vlt build` run on the
// chunk as stored, and the report folder's sources that build the same
// chunk again.
#pragma once
#include "dataset/data_set.h"
#include "vlt/photo_file_reader.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vlt {

// The chunk that follows the records, if the file has one; the reader's
// records then end where it begins.
struct StoredChunk {
    std::optional<dataset::DataSet> set;
    std::uintmax_t bytes = 0; // its size; 0 without a chunk
    // Why the program would refuse it: "FILE: data chunk at byte N: what".
    std::optional<std::string> fault;
};
StoredChunk readChunk(PhotoFileReader& reader);

// The title, the texts, and each menu row with what it opens.
void describeChunk(const dataset::DataSet& set, std::ostream& out);

// The menu rows of `set` whose slide shows name a photo past the first
// `photoCount`, where the program stops: one line each, "row N, LABEL:
// after K of its M photos (photo P is missing)" or "...: at once (...)",
// top row first.
std::vector<std::string> rowsEndingEarly(const dataset::DataSet& set, std::size_t photoCount);

// Photo n (from 1) of a report folder unpacked from a file of `count` photos.
std::string photoFileName(std::size_t number, std::size_t count);

// One file of a report folder: its path inside the folder, and its bytes.
struct SourceFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

// The folder's sources (index with the palettes' colour and the menu's
// first row, menu, captions, texts, the menu background, text banner and
// console screens as the chunk has them, whether drawn or not, so that a
// person can start from them, and each font or strip that differs from the
// built-in set's) for photos named by photoFileName(). What a folder cannot
// say (palettes no colour makes, a photo list no row opens, ...) goes into
// `warnings`.
std::vector<SourceFile> folderSources(const dataset::DataSet& set,
                                      std::vector<std::string>& warnings);

// Every rule of `vlt build` on the chunk: its sources are written out and
// read back as a folder is, and must give the same set again. One line per
// problem, each naming `fileName`.
std::vector<std::string> checkChunk(const dataset::DataSet& set, const std::string& fileName);

} // namespace vlt
