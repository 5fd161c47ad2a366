// The photo record reader on a fuzzed report.vlt: every photo of one list
// loaded as a slide show loads it (open, 32-bit seek, the three reads,
// the caption strip) and its palette written to the DAC; the first one also
// rendered as a mosaic frame and presented. A file that fails ends the program through the
// shutdown, as it must.
//
// The input: three bytes give the file's length (anything up to the full 73
// records), one the list, one the mosaic's block size; the rest is a pattern
// that fills every record (each from a different place in it), so that
// short inputs still reach photos far into the file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_support.h"

#include "dataset/data.h"
#include "dataset/photo_record.h"
#include "photo/photo.h"
#include "platform/vga_model.h"
#include "shell/shell.h"

namespace {

constexpr size_t RecordBytes = data::PhotoRecordBytes;
constexpr size_t FullFile = 73 * RecordBytes;

fuzz::QuietHost host;
int listNumber = 0;
int16_t size = 1;
int photosLoaded = 0;

const uint8_t* listStart(int n) {
    const uint8_t* p = data::PhotoLists;
    while (n-- > 0)
        while (*p++ != 0xFF) {
        }
    return p;
}

void showList() {
    enterPhotoScreen();
    currentList = listStart(listNumber);
    lastIndex = lastPhotoIndex(currentList);
    FUZZ_CHECK(lastIndex >= 1 && lastIndex <= 7);
    for (currentIndex = 0; currentIndex <= lastIndex; ++currentIndex) {
        loadPhoto(); // does not come back when the file fails
        ++photosLoaded;
        FUZZ_CHECK(captionIndex == currentList[currentIndex] - 1);
        setPhotoPalette();
        setFadedPalette(static_cast<uint16_t>(currentIndex * 2));
        if (currentIndex == 0) { // one frame is enough to show that whatever came in can be shown
            renderMosaic(size);
            presentPhotoFrame(mosaicBuffer);
        }
        for (int e = 0; e < 256; ++e)
            for (uint8_t level : platform::current().vga().dacEntry(e))
                FUZZ_CHECK(level <= 63);
    }
}

std::vector<uint8_t> file;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t bytes) {
    if (bytes < 5) return 0;
    const size_t length =
        (size_t{input[0]} << 16 | size_t{input[1]} << 8 | input[2]) * FullFile / 0xFFFFFF;
    listNumber = input[3] % 17;
    size = static_cast<int16_t>(1 + input[4] % 33);
    const uint8_t* pattern = input + 5;
    const size_t patternBytes = bytes - 5;

    file.assign(length, 0);
    if (patternBytes > 0)
        for (size_t record = 0; record * RecordBytes < length; ++record) {
            // Each record takes the pattern from a place of its own.
            size_t at = record * RecordBytes, from = record * 7 % patternBytes;
            const size_t end = std::min(length, at + RecordBytes);
            while (at < end) {
                const size_t n = std::min(end - at, patternBytes - from);
                std::memcpy(&file[at], pattern + from, n);
                at += n;
                from = 0;
            }
        }
    fuzz::writeFile("report.vlt", file.data(), file.size());

    host.retraces = 0;
    photosLoaded = 0;
    platform::ProgramFunctions program(loadProgram, showList);
    const int status = fuzz::machine(host).run(program);
    FUZZ_CHECK(status == 0); // the whole list, or the shutdown: never the host's limit
    // A photo loads exactly when its whole record is in the file.
    const uint8_t* list = listStart(listNumber);
    for (int k = 0; k < photosLoaded; ++k)
        FUZZ_CHECK(length >= list[k] * RecordBytes);
    if (list[photosLoaded] != 0xFF) FUZZ_CHECK(length < list[photosLoaded] * RecordBytes);
    return 0;
}
