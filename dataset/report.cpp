// Diagnostics and the reading of text sources, shared by every piece.
#include "dataset/folder.h"
#include "lib/file_names.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace dataset {

std::string Diagnostic::text() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    out += isError ? ": " : ": warning: ";
    out += message;
    return out;
}

void Report::error(const std::string& file, int line, std::string message) {
    ++errorCount_;
    auto it = std::find_if(perFile_.begin(), perFile_.end(),
                           [&](const auto& entry) { return entry.first == file; });
    if (it == perFile_.end()) {
        perFile_.emplace_back(file, 0);
        it = perFile_.end() - 1;
    }
    if (++it->second > MaxErrorsPerFile) {
        ++suppressed_;
        return;
    }
    diagnostics_.push_back({true, file, line, std::move(message)});
}

void Report::warning(const std::string& file, int line, std::string message) {
    diagnostics_.push_back({false, file, line, std::move(message)});
}

// A report folder made on another system may spell its files in capitals.
std::string Sources::path(std::string_view relative) const {
    return filenames::resolve(dir, std::filesystem::path(relative)).string();
}

namespace {

bool handleMissing(const Sources& sources, std::string_view relative, Report& report) {
    const std::string path = sources.path(relative);
    if (std::filesystem::exists(path)) return true;
    if (sources.allowMissing)
        report.warning("dataset", 0, "missing source " + path + ", using zeros");
    else
        report.error(path, 0, "missing source: every piece of the data set needs its source");
    return false;
}

} // namespace

bool sourcePresent(const Sources& sources, std::string_view relative, Report& report) {
    return handleMissing(sources, relative, report);
}

std::optional<std::vector<SourceLine>> readSourceLines(const Sources& sources,
                                                       std::string_view relative, Report& report) {
    if (!handleMissing(sources, relative, report)) return std::nullopt;
    const std::string path = sources.path(relative);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report.error(path, 0, "cannot be read");
        return std::nullopt;
    }
    std::stringstream content;
    content << in.rdbuf();
    const std::string all = content.str();

    std::vector<SourceLine> lines;
    // Editors on Windows start a UTF-8 file with its byte-order mark.
    const std::string_view bom = "\xEF\xBB\xBF";
    size_t start = all.compare(0, bom.size(), bom) == 0 ? bom.size() : 0;
    while (start < all.size()) {
        size_t end = all.find_first_of("\r\n", start);
        if (end == std::string::npos) end = all.size();
        lines.push_back({static_cast<int>(lines.size()) + 1, all.substr(start, end - start)});
        start = end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

} // namespace dataset
