// `vlt web`: a report published as a folder that any static file server
// serves as it is: the web player (the page and the program), the report cut
// into pieces the page fetches as the program reads them (its data chunk,
// one piece per photo, each gzipped so that no server setting is needed),
// the module under its own name, and report.json, which lists them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vlt {

struct WebOptions {
    std::filesystem::path report;
    std::optional<std::filesystem::path> module; // none: the player's own tune, if it has one
    std::filesystem::path output;
    std::optional<std::filesystem::path> player; // none: found beside vlt
};

// What was written, for the summary line and tests.
struct WebFolder {
    std::size_t photos = 0;
    bool chunk = false;
    std::uintmax_t packedBytes = 0; // the report's pieces, as they are served
    std::string module;             // its file name in the folder, "" for none
};

WebFolder publishWeb(const WebOptions& options);

// The web player: `--player` when given, else the one of the build tree vlt
// was built in, else the installed one. Throws an Error naming where it
// looked when there is none.
std::filesystem::path findPlayer(const std::optional<std::filesystem::path>& given);

// gzip, as the page's DecompressionStream("gzip") reads it: no name, no time.
std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> bytes);

} // namespace vlt
