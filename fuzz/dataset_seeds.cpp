// Writes the seed corpora of the data-set targets: the built-in set's chunk
// and a small report's, with and without records in front, in the current
// version and in version 1; and the sample's folder (data/) cut into the
// pieces the folder target reads, whole and with one file left out.
// Usage: dataset_seeds CHUNK_DIR FOLDER_DIR SAMPLE_FOLDER
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "dataset/data_set.h"
#include "dataset/install.h"
#include "report_folder_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

void write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

Bytes read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(Bytes& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: dataset_seeds CHUNK_DIR FOLDER_DIR SAMPLE_FOLDER\n");
        return 2;
    }
    const std::string chunks = argv[1], folders = argv[2], sample = argv[3];

    dataset::DataSet small = dataset::builtinDataSet();
    small.photoCount = 3;
    small.photoLists = {{1, 2, 3}, {3}};
    small.texts = {{'H', 'i', 0xFF, 0x00}};
    small.menuRows = {};
    small.menuRows[0] = {dataset::RowKind::SlideShow, 0};
    small.menuRows[1] = {dataset::RowKind::SlideShow, 1};
    small.menuRows[2] = {dataset::RowKind::Text, 0};
    auto chunk = [&](const char* name, uint8_t records, const Bytes& bytes) {
        Bytes input{records};
        input.insert(input.end(), bytes.begin(), bytes.end());
        write(chunks + "/" + name, input);
    };
    const Bytes builtin = dataset::encodeChunk(dataset::builtinDataSet());
    chunk("builtin", 73, builtin);
    chunk("builtin-alone", 0, builtin);
    const Bytes own = dataset::encodeChunk(small);
    chunk("small", 3, own);
    Bytes first = own;
    first.resize(first.size() - dataset::ChunkTrailerSize);
    put(first, 8, 1, 2);
    put(first, 12, static_cast<uint32_t>(first.size()), 4);
    put(first, 16, dataset::crc32(std::span<const uint8_t>(first).subspan(24)), 4);
    chunk("small-version1", 3, first);
    // The same with the checksums put right after each mutation.
    chunk("builtin-resealed", 0x80 | 73, builtin);
    chunk("small-resealed", 0x80 | 3, own);
    chunk("small-version1-resealed", 0x80 | 3, first);

    constexpr int Count = static_cast<int>(fuzz::FolderFileCount);
    for (int leftOut = -1; leftOut < Count; ++leftOut) {
        Bytes input;
        for (int f = 0; f < Count; ++f) {
            if (f == leftOut) continue;
            const Bytes contents = read(sample + "/" + fuzz::FolderFiles[f]);
            input.push_back(static_cast<uint8_t>(f));
            input.push_back(static_cast<uint8_t>(contents.size()));
            input.push_back(static_cast<uint8_t>(contents.size() >> 8));
            input.insert(input.end(), contents.begin(), contents.end());
        }
        write(folders + "/sample" + (leftOut < 0 ? "" : "-without-" + std::to_string(leftOut)),
              input);
    }
    return 0;
}
