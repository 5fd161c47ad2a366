// photogen: writes the sample photo file, 73 photos of our own making, each
// with its number in large numerals, packed by the same quantiser as
// `vlt pack`. Run by the build; also handy for looking at single photos.
#include "sample.h"

#include "vlt/image_io.h"
#include "vlt/output_file.h"
#include "vlt/record.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

int usage() {
    std::cerr
        << "usage: photogen OUTPUT.vlt\n"
           "       photogen --preview DIR N...   true-colour PNGs of photos N, before quantising\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 3 && std::strcmp(argv[1], "--preview") == 0) {
            const std::filesystem::path dir = argv[2];
            std::filesystem::create_directories(dir);
            for (int i = 3; i < argc; ++i) {
                const int n = std::atoi(argv[i]);
                if (n < 1 || n > int(vlt::CompleteRecordCount)) return usage();
                char name[16];
                std::snprintf(name, sizeof name, "%02d.png", n);
                vlt::writeOutput(dir / name, vlt::encodeRgbPng(photogen::samplePicture(n)));
            }
            return 0;
        }
        if (argc != 2 || argv[1][0] == '-') return usage();

        const std::vector<vlt::Record> records = photogen::sampleRecords();
        vlt::writePhotoFile(argv[1], records);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "photogen: " << e.what() << "\n";
        return 1;
    }
}
