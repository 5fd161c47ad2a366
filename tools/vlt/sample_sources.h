// The sample report's sources (every file of data/), built into vlt for
// `vlt new`.
#pragma once
#include <cstddef>

namespace vlt {

struct SampleSource {
    const char* path; // relative to the report folder
    const unsigned char* bytes;
    std::size_t size;
};

extern const SampleSource SampleSources[];
extern const std::size_t SampleSourceCount;

} // namespace vlt
