#include "vlt/strip_scheme.h"

#include "lib/folder_files.h"

#include <charconv>
#include <vector>

namespace vlt {

namespace {

constexpr const char DefaultSchemeText[] =
#include "default_strip_colours.inc"
    ;

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

} // namespace

StripScheme parseStripScheme(std::string_view text, const std::string& origin) {
    StripScheme scheme{};
    std::size_t entries = 0;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (const auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;

        const std::string where = origin + ":" + std::to_string(lineNumber) + ": ";
        if (entries == StripEntryCount)
            throw Error(where + "more than " + std::to_string(StripEntryCount) +
                        " colours (entries 0..13)");
        std::vector<int> values;
        while (!line.empty()) {
            const auto gap = line.find_first_of(" \t");
            const std::string_view word = line.substr(0, gap);
            int value = 0;
            const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
            if (ec != std::errc{} || ptr != word.data() + word.size())
                throw Error(where + "'" + std::string(word) + "' is not a number");
            values.push_back(value);
            line = gap == std::string_view::npos ? std::string_view{} : trim(line.substr(gap));
        }
        if (values.size() != 3)
            throw Error(where + "expected three values \"R G B\", found " +
                        std::to_string(values.size()));
        for (std::size_t c = 0; c < 3; ++c) {
            if (values[c] < 0 || values[c] > MaxDacValue)
                throw Error(where + "value " + std::to_string(values[c]) +
                            " is outside the DAC range 0..63");
            scheme[entries][c] = std::uint8_t(values[c]);
        }
        ++entries;
    }
    if (entries != StripEntryCount)
        throw Error(origin + ": has " + std::to_string(entries) + " colours, needs " +
                    std::to_string(StripEntryCount) + " (entries 0..13)");
    return scheme;
}

StripScheme readStripScheme(const std::filesystem::path& path,
                            const std::filesystem::path& folder) {
    std::string text;
    folderfiles::Refusal refusal;
    if (!folderfiles::read(path, folder, MaxStripSchemeBytes, text, refusal)) {
        if (refusal.kind == folderfiles::Refusal::TooLarge)
            refusal.why = "is larger than " + folderfiles::sizeText(MaxStripSchemeBytes) +
                          ", the most read of it; 14 colours take far less";
        throw Error(refusal.path + ": " + refusal.why);
    }
    return parseStripScheme(text, path.string());
}

const StripScheme& defaultStripScheme() {
    static const StripScheme scheme = parseStripScheme(DefaultSchemeText, VLT_SCHEME_SOURCE_NAME);
    return scheme;
}

void applyStripScheme(Record& record, const StripScheme& scheme) {
    for (int e = 0; e < StripEntryCount; ++e)
        for (int c = 0; c < 3; ++c)
            record.palette[std::size_t(e) * 3 + c] = scheme[e][c];
}

StripScheme stripSchemeOf(const Record& record) {
    StripScheme scheme{};
    for (int e = 0; e < StripEntryCount; ++e)
        for (int c = 0; c < 3; ++c)
            scheme[e][c] = record.palette[std::size_t(e) * 3 + c];
    return scheme;
}

} // namespace vlt
