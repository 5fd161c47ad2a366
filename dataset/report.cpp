// Diagnostics and the reading of text sources, shared by every piece.
#include "dataset/folder.h"
#include "lib/file_names.h"
#include "lib/folder_files.h"
#include "lib/printable.h"

#include <algorithm>
#include <cstdio>

namespace dataset {

std::string Diagnostic::text() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    out += isError ? ": " : ": warning: ";
    out += message;
    // File names and the words of a source may hold anything.
    return terminal::printable(out);
}

// Counts the error before deciding whether to keep it, so errorCount_ includes the ones that are
// not shown.
void Report::error(const std::string& file, int line, std::string message) {
    ++errorCount_;
    auto it = std::find_if(perFile_.begin(), perFile_.end(),
                           [&](const auto& entry) { return entry.first == file; });
    if (it == perFile_.end()) {
        perFile_.emplace_back(file, 0);
        it = perFile_.end() - 1;
    }
    // A file's count starts at 0 and is raised before the comparison, so the first
    // MaxErrorsPerFile errors are kept and the later ones only add to suppressed_.
    if (++it->second > MaxErrorsPerFile) {
        ++suppressed_;
        return;
    }
    diagnostics_.push_back({true, file, line, std::move(message)});
}

// Warnings have no limit per file and do not touch the error count.
void Report::warning(const std::string& file, int line, std::string message) {
    diagnostics_.push_back({false, file, line, std::move(message)});
}

// A report folder made on another system may spell its files in capitals.
std::string Sources::path(std::string_view relative) const {
    // Held sources have no folder; their relative name is both the key they are found by and the
    // name shown in messages.
    if (held) return std::string(relative);
    return filenames::resolve(dir, std::filesystem::path(relative)).string();
}

bool Sources::exists(std::string_view relative) const {
    if (held) return held->find(relative) != held->end();
    // A link that leads nowhere is there, and is refused when it is read.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path(relative), ec));
}

// Returns false for a missing source in both cases; allowMissing only decides whether that is a
// warning or an error. Callers therefore need their own way to go on without the bytes.
bool sourcePresent(const Sources& sources, std::string_view relative, Report& report) {
    if (sources.exists(relative)) return true;
    const std::string path = sources.path(relative);
    if (sources.allowMissing)
        report.warning("dataset", 0, "missing source " + path + ", using zeros");
    else
        report.error(path, 0, "missing source: every piece of the data set needs its source");
    return false;
}

// Gives the most bytes to read of a source, and the words that explain the limit when a file is
// larger. The limits are well above what fits, so that a text slightly too long is still read and
// gets the more exact message of its own check.
SourceLimit sourceLimit(std::string_view relative) {
    using folderfiles::sizeText;
    const auto far = [](const char* what) { return std::string(what) + " take far less"; };
    if (relative.starts_with("texts/"))
        // The most that fits, in letters of up to four bytes of UTF-8 (each
        // folded to one) or in one-letter lines ended by CR LF.
        return {4 * TextRoom + 16, "the texts together have room for " + sizeText(TextRoom)};
    if (relative == "console/start_banner.txt")
        return {4 * StartBannerRoom,
                "the start banner has room for " + sizeText(StartBannerRoom) + " in code page 437"};
    if (relative == "console/exit_screen.txt")
        return {4 * ExitScreenRoom, "the credits screen has room for " + sizeText(ExitScreenRoom) +
                                        " in code page 437"};
    if (relative == "menu.txt")
        return {std::size_t(128) * PhotoListCapacity, far("25 rows and their photo lists")};
    if (relative == "captions.txt") return {64 * 1024, far("73 captions and their file names")};
    if (relative == "index.txt") return {16 * 1024, far("a title and the list of texts")};
    if (relative == "strip_colours.txt") return {16 * 1024, far("14 colours")};
    if (relative.starts_with("fonts/")) return {64 * 1024, far("91 glyphs")};
    // Whatever no test above has matched ends here, the pictures under art/ among them.
    return {16 * 1024 * 1024, far("the largest picture of the set")};
}

std::optional<Bytes> readSource(const Sources& sources, std::string_view relative, Report& report) {
    if (!sourcePresent(sources, relative, report)) return std::nullopt;
    if (sources.held) return sources.held->find(relative)->second;
    const std::string path = sources.path(relative);
    const SourceLimit limit = sourceLimit(relative);
    std::string bytes;
    folderfiles::Refusal refusal;
    if (!folderfiles::read(path, sources.dir, limit.bytes, bytes, refusal)) {
        // For a file that is too large the general reason is replaced by one that names the limit
        // and the room behind it; other refusals keep the reason they came with.
        if (refusal.kind == folderfiles::Refusal::TooLarge)
            refusal.why = "is larger than " + folderfiles::sizeText(limit.bytes) +
                          ", the most read of it; " + limit.room;
        report.error(refusal.path, 0, refusal.why);
        return std::nullopt;
    }
    return Bytes(bytes.begin(), bytes.end());
}

// Lines are numbered from 1 and come without their line ends. An empty file gives an empty list,
// while nullopt means that the source could not be read and that this has been reported.
std::optional<std::vector<SourceLine>> readSourceLines(const Sources& sources,
                                                       std::string_view relative, Report& report) {
    const std::optional<Bytes> bytes = readSource(sources, relative, report);
    if (!bytes) return std::nullopt;
    const std::string path = sources.path(relative);
    const std::string all(bytes->begin(), bytes->end());

    std::vector<SourceLine> lines;
    // Editors on Windows start a UTF-8 file with its byte-order mark.
    const std::string_view bom = "\xEF\xBB\xBF";
    size_t start = all.compare(0, bom.size(), bom) == 0 ? bom.size() : 0;
    while (start < all.size()) {
        // CR, LF and CR LF each end a line, so "a\r\n\nb" gives "a", "" and "b". Blank lines are
        // kept, because the line numbers and the menu's rows depend on them.
        size_t end = all.find_first_of("\r\n", start);
        if (end == std::string::npos) end = all.size();
        lines.push_back({static_cast<int>(lines.size()) + 1, all.substr(start, end - start)});
        // Skips both bytes of a CR LF, which would otherwise count as an extra blank line. After a
        // last line without an end, `start` passes the size and the loop stops; a line end at the
        // very end of the file adds no empty line.
        start = end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

} // namespace dataset
