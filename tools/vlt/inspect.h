// What `vlt info` tells about a photo file and what `vlt check` finds wrong
// with it. Both go through the file record by record, so a file of any size
// takes the memory of one record.
#pragma once
#include "vlt/photo_file_reader.h"
#include "vlt/record.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace vlt {

// Each problem is one line naming the file and, where it has one, the
// record (numbered from 1). `chunkBytes`: the bytes after the records are a
// data chunk of that size, whose lists say which records the file needs.
std::vector<std::string> findFileProblems(std::uintmax_t size, std::size_t recordCount,
                                          std::uintmax_t bytesAfterRecords, const std::string& name,
                                          std::uintmax_t chunkBytes = 0);
// What would keep the program from opening the file as it stands: a
// symbolic link (the program opens plain files only, never following a
// link out of its folder) or a name that is not an 8.3 DOS name.
std::vector<std::string> findPlaceProblems(const std::filesystem::path& path);
std::vector<std::string> findRecordProblems(const Record& record, std::size_t number,
                                            const std::string& name);

// Every problem of the file, in order, to `report`; returns how many there
// were (none: the program can use the file as it is).
std::size_t checkPhotoFile(PhotoFileReader& reader,
                           const std::function<void(const std::string&)>& report,
                           std::uintmax_t chunkBytes = 0);

// The same for records held in memory, such as those just packed.
std::vector<std::string> findProblems(std::span<const Record> records, const std::string& name);

// A summary and one line per record.
void describePhotoFile(PhotoFileReader& reader, std::ostream& out, std::uintmax_t chunkBytes = 0);

} // namespace vlt
