// The strip colour scheme: palette entries 0..13 of a photo, the colours of
// the caption strip, the caption ink and the bottom strip. The viewer takes
// them from the first photo of a slide show, so every packed record carries
// the same scheme.
#pragma once
#include "vlt/record.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vlt {

using Rgb6 = std::array<std::uint8_t, 3>;
using StripScheme = std::array<Rgb6, StripEntryCount>;

// Text form: 14 lines "R G B" of 6-bit values, entry 0 first; '#' starts a
// comment, blank lines are skipped. `origin` names the text in errors
// ("file:line: what is wrong").
StripScheme parseStripScheme(std::string_view text, const std::string& origin);
// Reads a regular file only, of at most MaxStripSchemeBytes, and, when
// `folder` is given, only one inside that folder (no symbolic link on the
// way out of it).
StripScheme readStripScheme(const std::filesystem::path& path,
                            const std::filesystem::path& folder = {});
constexpr std::size_t MaxStripSchemeBytes = 16 * 1024;

// The scheme the sample photo file uses, built in from data/strip_colours.txt.
const StripScheme& defaultStripScheme();

void applyStripScheme(Record& record, const StripScheme& scheme);
StripScheme stripSchemeOf(const Record& record);

} // namespace vlt
