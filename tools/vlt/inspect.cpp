#include "vlt/inspect.h"

#include "vlt/strip_scheme.h"

#include "lib/file_names.h"
#include "lib/printable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sys/stat.h>

namespace vlt {

namespace {

struct RecordStats {
    std::uint8_t paletteMin = 255;
    std::uint8_t paletteMax = 0;
    std::size_t valuesAboveDac = 0;
    std::size_t firstBadValue = 0; // index into the palette bytes
    std::array<std::size_t, 256> uses{};
    std::size_t stripPixels = 0; // pixels in entries 1..13
    std::size_t firstStripPixel = 0;
};

RecordStats statsOf(const Record& r) {
    RecordStats s;
    for (std::size_t i = 0; i < PaletteSize; ++i) {
        const std::uint8_t v = r.palette[i];
        s.paletteMin = std::min(s.paletteMin, v);
        s.paletteMax = std::max(s.paletteMax, v);
        if (v > MaxDacValue && s.valuesAboveDac++ == 0) s.firstBadValue = i;
    }
    for (std::size_t i = 0; i < PixelCount; ++i) {
        const std::uint8_t p = r.pixels[i];
        ++s.uses[p];
        if (p >= 1 && p < StripEntryCount && s.stripPixels++ == 0) s.firstStripPixel = i;
    }
    return s;
}

bool entryIsBlack(const Record& r, std::size_t entry) {
    return r.palette[entry * 3] == 0 && r.palette[entry * 3 + 1] == 0 &&
           r.palette[entry * 3 + 2] == 0;
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* componentName(std::size_t i) {
    static const char* names[] = {"red", "green", "blue"};
    return names[i % 3];
}

} // namespace

std::vector<std::string> findFileProblems(std::uintmax_t size, std::size_t count,
                                          std::uintmax_t bytesAfterRecords, const std::string& name,
                                          std::uintmax_t chunkBytes) {
    std::vector<std::string> problems;
    // A data chunk names the photos its lists show; it was read with its checks.
    if (chunkBytes != 0) return problems;
    if (bytesAfterRecords != 0)
        problems.push_back(name + ": " + std::to_string(size) + " bytes is not a whole number of " +
                           std::to_string(RecordSize) + "-byte records (" +
                           plural(count, "record", "records") + " and " +
                           plural(std::size_t(bytesAfterRecords), "byte", "bytes") + " over)");
    if (count < CompleteRecordCount)
        problems.push_back(name + ": " + plural(count, "record", "records") +
                           "; the photo lists need at least 73");
    return problems;
}

std::vector<std::string> findRecordProblems(const Record& r, std::size_t number,
                                            const std::string& name) {
    std::vector<std::string> problems;
    const RecordStats s = statsOf(r);
    const std::string where = name + ": record " + std::to_string(number) + ": ";
    if (s.valuesAboveDac)
        problems.push_back(where + plural(s.valuesAboveDac, "palette value", "palette values") +
                           " above 63 (first: entry " + std::to_string(s.firstBadValue / 3) + " " +
                           componentName(s.firstBadValue) + " is " +
                           std::to_string(r.palette[s.firstBadValue]) + ")");
    if (s.stripPixels)
        problems.push_back(where + plural(s.stripPixels, "pixel", "pixels") +
                           " in strip entries 1..13, which stay lit during the fades (first at x " +
                           std::to_string(s.firstStripPixel % PhotoWidth) + ", y " +
                           std::to_string(s.firstStripPixel / PhotoWidth) + ")");
    // Entry 0 is the border: its pixels fade only as far as the border is black.
    if (s.uses[0] && !entryIsBlack(r, 0))
        problems.push_back(where + plural(s.uses[0], "pixel", "pixels") +
                           " in entry 0, which is not black and stays lit during the fades");
    return problems;
}

std::vector<std::string> findPlaceProblems(const std::filesystem::path& path) {
    std::vector<std::string> problems;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        problems.push_back(path.string() +
                           ": is a symbolic link, which the program does not open (it opens "
                           "plain files only); put the file itself in its place");
    const std::string name = path.filename().string();
    if (!filenames::isShortName(name.c_str()))
        problems.push_back(path.string() + ": '" + name +
                           "' is not an 8.3 DOS file name, which the program cannot open; it "
                           "reads its photos from report.vlt");
    return problems;
}

std::size_t checkPhotoFile(PhotoFileReader& reader,
                           const std::function<void(const std::string&)>& report,
                           std::uintmax_t chunkBytes) {
    std::size_t found = 0;
    for (const auto& p : findPlaceProblems(reader.name())) {
        report(p);
        ++found;
    }
    for (const auto& p : findFileProblems(reader.size(), reader.recordCount(),
                                          reader.bytesAfterRecords(), reader.name(), chunkBytes)) {
        report(p);
        ++found;
    }
    for (Record r; reader.next(r);)
        for (const auto& p : findRecordProblems(r, reader.recordsRead(), reader.name())) {
            report(p);
            ++found;
        }
    return found;
}

std::vector<std::string> findProblems(std::span<const Record> records, const std::string& name) {
    std::vector<std::string> problems;
    for (std::size_t n = 0; n < records.size(); ++n)
        for (auto& p : findRecordProblems(records[n], n + 1, name))
            problems.push_back(std::move(p));
    return problems;
}

void describePhotoFile(PhotoFileReader& reader, std::ostream& out, std::uintmax_t chunkBytes) {
    const std::size_t count = reader.recordCount();
    const std::uintmax_t over = reader.bytesAfterRecords();
    out << terminal::printable(reader.name()) << ": " << plural(count, "record", "records") << ", "
        << reader.size() << " bytes";
    if (chunkBytes)
        out << " (then a data chunk of " << plural(std::size_t(chunkBytes), "byte", "bytes") << ")";
    else if (over)
        out << " (" << plural(std::size_t(over), "byte", "bytes") << " past the last whole record)";
    out << "\n";
    // With a data chunk, its own lists say which photos the menu rows show.
    if (!chunkBytes && count >= CompleteRecordCount)
        out << "complete: the photo lists need 73 records\n";
    else if (!chunkBytes)
        out << "incomplete: the photo lists need 73 records, " << (CompleteRecordCount - count)
            << " missing\n";
    if (count == 0) return;

    const StripScheme& scheme = defaultStripScheme();
    out << "record  palette  pixels use                         strip entries 0..13\n";
    for (Record r; reader.next(r);) {
        const std::size_t n = reader.recordsRead();
        const RecordStats s = statsOf(r);
        std::size_t distinct = 0;
        int lo = 256, hi = -1;
        for (int e = 0; e < 256; ++e)
            if (s.uses[std::size_t(e)]) {
                ++distinct;
                lo = std::min(lo, e);
                hi = std::max(hi, e);
            }
        char head[64];
        std::snprintf(head, sizeof head, "%6zu  %2u..%-3u  ", n, unsigned(s.paletteMin),
                      unsigned(s.paletteMax));
        std::string uses = plural(distinct, "colour", "colours") + " in " + std::to_string(lo) +
                           ".." + std::to_string(hi);
        if (s.stripPixels || s.uses[0])
            uses += ", " + std::to_string(s.stripPixels + s.uses[0]) + " px in 0..13";
        uses.resize(std::max<std::size_t>(uses.size(), 35), ' ');
        std::string strips;
        const StripScheme own = stripSchemeOf(r);
        bool black = true;
        for (int e = 1; e < StripEntryCount; ++e)
            black = black && entryIsBlack(r, std::size_t(e));
        if (own == scheme)
            strips = "the sample scheme";
        else if (black)
            strips = "black (strips would not show)";
        else
            strips = "own colours";
        out << head << uses << strips << (s.valuesAboveDac ? "; values above 63" : "") << "\n";
    }
}

} // namespace vlt
