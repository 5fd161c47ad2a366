#include "vlt/record.h"

#include "vlt/output_file.h"
#include "vlt/photo_file_reader.h"

#include <algorithm>

namespace vlt {

std::array<std::uint8_t, HeaderSize> makeHeader(std::size_t photoNumber) {
    std::array<std::uint8_t, HeaderSize> header{'V', 'L', 'T', 'P', 1, 0, 0, 0, 0, 0};
    header[6] = std::uint8_t(photoNumber & 0xFF);
    header[7] = std::uint8_t((photoNumber >> 8) & 0xFF);
    return header;
}

void serialise(const Record& record, std::span<std::uint8_t, RecordSize> out) {
    std::copy(record.header.begin(), record.header.end(), out.begin());
    std::copy(record.palette.begin(), record.palette.end(), out.begin() + PaletteOffset);
    std::copy(record.pixels.begin(), record.pixels.end(), out.begin() + PixelOffset);
}

Record deserialise(std::span<const std::uint8_t, RecordSize> in) {
    Record record;
    std::copy_n(in.begin(), HeaderSize, record.header.begin());
    std::copy_n(in.begin() + PaletteOffset, PaletteSize, record.palette.begin());
    std::copy_n(in.begin() + PixelOffset, PixelCount, record.pixels.begin());
    return record;
}

PhotoFile readPhotoFile(const std::filesystem::path& path) {
    PhotoFileReader reader(path);
    PhotoFile file;
    file.size = reader.size();
    file.trailingBytes = std::size_t(reader.bytesAfterRecords());
    file.records.reserve(reader.recordCount());
    for (Record r; reader.next(r);)
        file.records.push_back(r);
    return file;
}

void writePhotoFile(const std::filesystem::path& path, std::span<const Record> records,
                    std::span<const std::filesystem::path> inputs) {
    OutputFile out(path, inputs);
    std::vector<std::uint8_t> bytes(RecordSize);
    for (const Record& r : records) {
        serialise(r, std::span<std::uint8_t, RecordSize>(bytes.data(), RecordSize));
        out.write(bytes);
    }
    out.commit();
}

} // namespace vlt
