// The report folder reader on fuzzed folders: the input is cut into the
// text sources of a folder (index, menu, captions, the sample's five texts,
// the console texts and the fonts), written into a scratch folder and read with every
// rule `vlt build` holds a folder to. A folder it accepts must make a set
// that the data chunk reader accepts too: the folder's rules are never
// weaker than the loader's.
//
// The input: pieces one after another, each a byte naming the file (modulo
// the list below), two bytes of length (little-endian) and the contents.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>

#include "dataset/folder.h"
#include "dataset/install.h"
#include "fuzz_support.h"
#include "report_folder_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(fuzz::scratchDirectory()) / "folder";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder / "texts");
    fs::create_directories(folder / "console");
    fs::create_directories(folder / "fonts");
    for (size_t at = 0; at + 3 <= size;) {
        const char* name = fuzz::FolderFiles[data[at] % fuzz::FolderFileCount];
        const size_t length = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
        std::FILE* f = std::fopen((folder / name).c_str(), "ab");
        if (!f || (length && std::fwrite(data + at + 3, 1, length, f) != length) ||
            std::fclose(f) != 0)
            std::abort();
        at += 3 + length;
    }

    static const dataset::DataSet builtin = dataset::builtinDataSet();
    dataset::Report report;
    const dataset::DataSet set = dataset::readFolder(folder, report, &builtin);
    if (!report.hasErrors()) {
        const auto read = dataset::parseChunk(dataset::encodeChunk(set));
        if (const auto* fault = std::get_if<dataset::ChunkFault>(&read)) {
            std::fprintf(stderr, "a folder the reader took makes a chunk refused at %zu: %s\n",
                         fault->offset, fault->what.c_str());
            std::abort();
        }
    }
    return 0;
}
