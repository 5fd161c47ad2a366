// The data chunk reader on fuzzed bytes, two ways: as a chunk on its own,
// and as the end of a report file behind photo records, where the reader
// finds it from its head or its trailer. A chunk it accepts must install
// without a fault and write back to the very bytes it was read from (for
// the current version), so that nothing it lets through is more than the
// program can hold.
//
// The input: the first byte says how many photo records stand in front of
// it in the file (its low bits, 0..73, all zeros) and whether the chunk's
// size, checksum and trailer are put right before it is read (bit 7), so
// that mutations reach the sections behind the checksum; the rest is the
// chunk.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "dataset/data_set.h"
#include "dataset/install.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint64_t records = (data[0] & 0x7F) % 74;
    std::vector<uint8_t> chunk(data + 1, data + size); // exactly its bytes
    if ((data[0] & 0x80) && chunk.size() >= dataset::ChunkHeaderSize) {
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                chunk[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        const auto bytes = std::span<const uint8_t>(chunk);
        put32(12, static_cast<uint32_t>(chunk.size()));
        if (chunk[8] >= 2 && chunk.size() >= dataset::ChunkHeaderSize + dataset::ChunkTrailerSize) {
            put32(chunk.size() - 8, static_cast<uint32_t>(chunk.size()));
            put32(chunk.size() - 4, dataset::crc32(bytes.first(16)));
        }
        put32(16, dataset::crc32(bytes.subspan(dataset::ChunkHeaderSize)));
    }

    const auto read = dataset::parseChunk(chunk);
    if (const auto* set = std::get_if<dataset::DataSet>(&read)) {
        dataset::installDataSet(*set);
        if (chunk.size() >= 10 && chunk[8] == dataset::ChunkVersion && chunk[9] == 0 &&
            dataset::encodeChunk(*set) != chunk)
            std::abort();
    }

    const uint64_t front = records * dataset::PhotoRecordSize;
    const auto found = dataset::readReportChunk(
        front + chunk.size(), [&](uint64_t at, uint8_t* into, size_t count) {
            if (at + count > front + chunk.size()) std::abort(); // a read past the file
            for (size_t i = 0; i < count; ++i)
                into[i] = at + i < front ? 0 : chunk[at + i - front];
            return true;
        });
    if (found.set) dataset::installDataSet(*found.set);
    if (found.set && found.fault) std::abort();
    return 0;
}
