// `vlt web`: a report published as a folder that any static file server
// serves as it is: the web player (the page and the program), the report cut
// into pieces the page fetches as the program reads them (its data chunk,
// one piece per photo, each gzipped so that no server setting is needed),
// the module under its own name, and report.json, which lists them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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

} // namespace vlt
