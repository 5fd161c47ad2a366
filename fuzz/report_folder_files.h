// The text sources of a report folder as the folder target writes them
// from its input, piece by piece: the sample's names, so that the sample's
// folder cut into pieces is a seed it reads whole. The pictures are left
// to the built-in set: PNG decoding is libpng's.
#pragma once
#include <cstddef>

namespace fuzz {

inline const char* const FolderFiles[] = {
    "index.txt",
    "menu.txt",
    "captions.txt",
    "texts/results.txt",
    "texts/greetings.txt",
    "texts/about.txt",
    "texts/credits.txt",
    "texts/report.txt",
    "console/start_banner.txt",
    "console/exit_screen.txt",
    "fonts/glyph_font.txt",
    "fonts/caption_font.txt",
};
inline constexpr size_t FolderFileCount = sizeof FolderFiles / sizeof FolderFiles[0];

} // namespace fuzz
