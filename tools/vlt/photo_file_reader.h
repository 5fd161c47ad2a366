// Reading a photo file one record at a time, so that looking into a file of
// any size takes the memory of one record. Only regular files are read: a
// FIFO would hang, a device such as /dev/zero would never end, and neither
// is a photo file.
#pragma once
#include "vlt/record.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vlt {

class PhotoFileReader {
  public:
    // Opens and looks at the file; refuses, with an Error that says what the
    // path is, anything that is not a regular file.
    explicit PhotoFileReader(const std::filesystem::path& path);
    PhotoFileReader(const PhotoFileReader&) = delete;
    PhotoFileReader& operator=(const PhotoFileReader&) = delete;
    ~PhotoFileReader();

    // The file as named on the command line, for messages.
    const std::string& name() const { return name_; }
    // The size when the file was opened; a file that changes while it is
    // read is an error, never a silent mix of two versions.
    std::uintmax_t size() const { return size_; }

    // The records run from the start of the file to recordsEnd(). By
    // default that is the last whole record; a file that carries something
    // after its records says where they end with endRecordsAt().
    std::size_t recordCount() const { return recordCount_; }
    std::uintmax_t recordsEnd() const { return std::uintmax_t(recordCount_) * RecordSize; }
    // Bytes after the records: the leftover part of a record, or whatever
    // follows them.
    std::uintmax_t bytesAfterRecords() const { return size_ - recordsEnd(); }
    void endRecordsAt(std::size_t count);

    // The next record into `record`; false once every record has been read.
    bool next(Record& record);
    // How many records next() has given so far.
    std::size_t recordsRead() const { return recordsRead_; }

    // `count` bytes from `offset` (which must lie inside the file), for
    // what follows the records.
    std::vector<std::uint8_t> readAt(std::uintmax_t offset, std::size_t count);

  private:
    void readExactly(std::uint8_t* into, std::size_t count, std::uintmax_t offset);

    std::string name_;
    int fd_ = -1;
    std::uintmax_t size_ = 0;
    std::size_t recordCount_ = 0;
    std::size_t recordsRead_ = 0;
    std::vector<std::uint8_t> buffer_;
};

} // namespace vlt
