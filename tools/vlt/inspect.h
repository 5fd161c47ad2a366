// What `vlt info` tells about a photo file and what `vlt check` finds wrong
// with it.
#pragma once
#include "vlt/record.h"

#include <string>
#include <vector>

namespace vlt {

// One line per problem, each naming the file and, where it has one, the
// record. Empty when the program can use the file as it is.
std::vector<std::string> findProblems(const PhotoFile& file, const std::string& name);

// A summary and one line per record.
std::string describe(const PhotoFile& file, const std::string& name);

} // namespace vlt
