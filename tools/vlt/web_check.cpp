// What the page asks before it shows a report dropped on it: whether the
// program can show the file, by the rules of `vlt check` (the data chunk as
// the loader reads it, then the file's size and each record), so that what
// is not a report is refused before the running report is stopped.
#include "dataset/data_set.h"
#include "vlt/inspect.h"
#include "vlt/record.h"

#include <emscripten.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool readAt(int fd, uint64_t offset, uint8_t* into, size_t count) {
    while (count > 0) {
        const ssize_t n = ::pread(fd, into, count, static_cast<off_t>(offset));
        if (n <= 0) return false;
        into += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<std::string> problemsOf(int fd, uint64_t size, const std::string& name) {
    const dataset::ReportChunk chunk =
        dataset::readReportChunk(size, [fd](uint64_t offset, uint8_t* into, size_t count) {
            return readAt(fd, offset, into, count);
        });
    if (chunk.fault)
        return {name + ": data chunk at byte " + std::to_string(chunk.fault->offset) + ": " +
                chunk.fault->what};
    const uint64_t chunkBytes = chunk.present ? size - chunk.offset : 0;
    const uint64_t recordBytes = size - chunkBytes;
    const size_t records = static_cast<size_t>(recordBytes / vlt::RecordSize);
    std::vector<std::string> problems = vlt::findFileProblems(
        size, records, recordBytes - records * vlt::RecordSize, name, chunkBytes);
    std::vector<uint8_t> bytes(vlt::RecordSize);
    const auto r = std::make_unique<vlt::Record>();
    for (size_t n = 0; n < records; ++n) {
        if (!readAt(fd, n * vlt::RecordSize, bytes.data(), bytes.size()))
            return {name + ": cannot be read"};
        std::copy_n(bytes.begin(), vlt::HeaderSize, r->header.begin());
        std::copy_n(bytes.begin() + vlt::PaletteOffset, vlt::PaletteSize, r->palette.begin());
        std::copy_n(bytes.begin() + vlt::PixelOffset, vlt::PixelCount, r->pixels.begin());
        for (auto& p : vlt::findRecordProblems(*r, n + 1, name))
            problems.push_back(std::move(p));
    }
    return problems;
}

} // namespace

extern "C" {

// "" when the program can show the file at `path`, else its first problem
// (named `name`, the file's own name) and how many more there are.
EMSCRIPTEN_KEEPALIVE const char* vellorum_check(const char* path, const char* name) {
    static std::string answer;
    answer.clear();
    const int fd = ::open(path, O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        answer = std::string(name) + ": cannot be read";
        return answer.c_str();
    }
    const std::vector<std::string> problems =
        problemsOf(fd, static_cast<uint64_t>(st.st_size), name);
    ::close(fd);
    if (problems.empty()) return answer.c_str();
    answer = problems.front();
    if (problems.size() > 1)
        answer += " (and " + std::to_string(problems.size() - 1) + " more problem" +
                  (problems.size() > 2 ? "s" : "") + ")";
    return answer.c_str();
}

} // extern "C"
