// The photo file: fixed-size records found by photo number, read one
// at a time straight into the palette and pixel buffers. The file is opened
// and closed for every photo; no handle stays open between loads.
#include "dataset/photo_record.h"
#include "dataset/tables.h"
#include "photo/photo.h"
#include "platform/diag.h"
#include "platform/dos.h"
#include "platform/vga.h"
#include "platform/vga_ports.h"
#include "shell/shell.h"

namespace {

constexpr uint32_t RecordBytes = data::PhotoRecordBytes;
constexpr uint16_t HeaderBytes = data::PhotoHeaderBytes;
constexpr uint16_t PaletteBytes = data::PhotoPaletteBytes;
constexpr uint16_t PixelBytes = data::PhotoPixelBytes;
constexpr uint8_t ListEnd = 0xFF;

// One of the three reads of a record. A read that delivers less than asked
// (a record cut short, a photo number past the end of the file) would leave
// the previous photo in the buffer under this photo's caption, so it ends
// the program like a read error, and says which record was short.
void readRecordPart(uint16_t handle, void* buffer, uint16_t count, const char* part, unsigned photo,
                    uint32_t recordOffset, uint32_t& deliveredSoFar) {
    const dos::Result result = dos::read(handle, buffer, count);
    if (result.carry) leaveProgram();
    deliveredSoFar += result.value;
    if (result.value == count) return;
    // Only this failure path asks for the file's length, for the diagnostic.
    const dos::Position end = dos::seekToEnd(handle);
    const unsigned long fileEnd =
        end.carry ? static_cast<unsigned long>(recordOffset) + deliveredSoFar : end.position;
    if (deliveredSoFar == 0)
        platform::diagnostic("%s: photo %u lies past the end of the file: its record would start "
                             "at byte %lu; the file is %lu bytes",
                             data::PhotoFileName, photo, static_cast<unsigned long>(recordOffset),
                             fileEnd);
    else
        platform::diagnostic("%s: photo %u is cut short: the record at byte %lu gave %u of %u %s "
                             "bytes; the file is %lu bytes",
                             data::PhotoFileName, photo, static_cast<unsigned long>(recordOffset),
                             static_cast<unsigned>(result.value), static_cast<unsigned>(count),
                             part, fileEnd);
    leaveProgram();
}

} // namespace

const uint8_t* currentList = nullptr;
int16_t currentIndex = 0;
int16_t lastIndex = 0;
uint16_t captionIndex = 0;
uint8_t photoPalette[data::PhotoPaletteBytes];
uint8_t photoPixels[data::PhotoPixelBytes];

int16_t lastPhotoIndex(const uint8_t* list) {
    int16_t count = 0;
    do
        ++count;
    while (*list++ != ListEnd);
    return static_cast<int16_t>(count - 2);
}

void loadPhoto() {
    const dos::Result opened = dos::openFile(data::PhotoFileName);
    if (opened.carry) leaveProgram();
    const uint16_t handle = opened.value;

    const unsigned photo = currentList[currentIndex];
    captionIndex = static_cast<uint16_t>(photo - 1);
    // Photo 73 starts at byte 4,664,016: the offset needs all 32 bits.
    const uint32_t recordOffset = static_cast<uint32_t>(photo - 1) * RecordBytes;
    if (dos::seek(handle, static_cast<uint16_t>(recordOffset >> 16),
                  static_cast<uint16_t>(recordOffset & 0xFFFF))
            .carry)
        leaveProgram();

    // The header is read into the palette buffer and overwritten at once.
    uint32_t delivered = 0;
    readRecordPart(handle, photoPalette, HeaderBytes, "header", photo, recordOffset, delivered);
    readRecordPart(handle, photoPalette, PaletteBytes, "palette", photo, recordOffset, delivered);
    readRecordPart(handle, photoPixels, PixelBytes, "pixel", photo, recordOffset, delivered);
    dos::closeFile(handle);

    drawCaptionStrip(captionIndex);
}

void setPhotoPalette() {
    vga::out(vga::DacWriteIndex, 0);
    for (uint8_t level : photoPalette)
        vga::out(vga::DacData, level);
}
