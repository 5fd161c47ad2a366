// Writes the seed corpora of the fuzz targets: modules of every kind the
// player accepts (and a few it refuses), and photo-file inputs from an empty
// file to a whole one.  Usage: make_seeds MODULE_DIR PHOTO_DIR
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void write(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// One looping sample and a note on each channel every eight rows.
Bytes module(const char* tag, int channels, int patterns) {
    const int samples = tag ? 31 : 15;
    const size_t song = 20 + 30 * static_cast<size_t>(samples);
    const size_t head = song + 2 + 128 + (tag ? 4 : 0);
    const size_t patternBytes = 64 * static_cast<size_t>(channels) * 4;
    const uint16_t words = 64;
    Bytes mod(head + patternBytes * static_cast<size_t>(patterns) + 2 * words, 0);
    std::memcpy(mod.data(), "fuzz seed", 9);
    mod[20 + 23] = words;
    mod[20 + 25] = 64;
    mod[20 + 29] = words;
    for (int s = 1; s < samples; ++s)
        mod[20 + 30 * static_cast<size_t>(s) + 29] = 1;
    mod[song] = static_cast<uint8_t>(patterns);
    for (int p = 0; p < patterns; ++p)
        mod[song + 2 + static_cast<size_t>(p)] = static_cast<uint8_t>(p);
    if (tag) std::memcpy(&mod[head - 4], tag, 4);
    for (int p = 0; p < patterns; ++p)
        for (size_t row = 0; row < 64; row += 8)
            for (size_t ch = 0; ch < static_cast<size_t>(channels); ++ch) {
                uint8_t* cell =
                    &mod[head + patternBytes * static_cast<size_t>(p) + (row * channels + ch) * 4];
                cell[0] = 428 >> 8;
                cell[1] = 428 & 0xFF;
                cell[2] = 0x10;
            }
    for (size_t i = 0; i < 2u * words; ++i)
        mod[head + patternBytes * static_cast<size_t>(patterns) + i] = (i / 8) % 2 ? 0x50 : 0xB0;
    return mod;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds MODULE_DIR PHOTO_DIR\n");
        return 2;
    }
    const std::string modules = argv[1], photos = argv[2];
    write(modules + "/fifteen.mod", module(nullptr, 4, 1));
    write(modules + "/mk.mod", module("M.K.", 4, 2));
    write(modules + "/flt4.mod", module("FLT4", 4, 1));
    write(modules + "/6chn.mod", module("6CHN", 6, 1));
    write(modules + "/8chn.mod", module("8CHN", 8, 1));
    write(modules + "/octa.mod", module("OCTA", 8, 1));
    Bytes cut = module("M.K.", 4, 2);
    cut.resize(cut.size() - 100);
    write(modules + "/cut.mod", cut);
    write(modules + "/empty.mod", {});

    // length (3 bytes, of the whole file), list, block size, record pattern
    auto photo = [&](const char* name, uint32_t length, uint8_t list, uint8_t block,
                     Bytes pattern) {
        Bytes input = {static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                       static_cast<uint8_t>(length), list, block};
        input.insert(input.end(), pattern.begin(), pattern.end());
        write(photos + "/" + name, input);
    };
    Bytes ordinary;
    for (int i = 0; i < 64; ++i)
        ordinary.push_back(static_cast<uint8_t>(i));
    photo("whole", 0xFFFFFF, 0, 1, ordinary);
    photo("whole-list19", 0xFFFFFF, 12, 33, ordinary);
    photo("half", 0x800000, 15, 8, ordinary);
    photo("empty", 0, 0, 1, {});
    photo("bright", 0xFFFFFF, 3, 5, Bytes(97, 0xFF));
    return 0;
}
