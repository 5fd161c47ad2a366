// File names as DOS saw them: letters match without regard to case, so a
// program or a report folder asking for report.vlt finds REPORT.VLT. Used by
// the stand-in DOS, the hosts' hints and the tools alike, so that all of
// them find the same file.
#pragma once
#include <climits>
#include <filesystem>
#include <string>

namespace filenames {

// Writes the path of `name` in `directory` into `path`: the exact name when
// an entry has it, else the entry that spells it with other capitals (the
// first in byte order, should there be several). Allocates nothing, since
// the stand-in DOS opens files while the program runs. False when no entry
// matches or the path does not fit.
bool find(const char* directory, const char* name, char (&path)[PATH_MAX]);

// `relative` (one or more parts) under `directory`, each part matched as
// find() does. A part that matches nothing is kept as written, so that an
// error names the file as it was asked for.
std::filesystem::path resolve(const std::filesystem::path& directory,
                              const std::filesystem::path& relative);

// Two names of one file: equal without regard to ASCII case.
bool same(const std::string& a, const std::string& b);

// NAME.EXT with one to eight name characters and up to three extension
// characters of those DOS allows: the only names the stand-in DOS opens.
bool isShortName(const char* name);

// An entry of `directory` matches `name`.
bool exists(const std::string& directory, const std::string& name);

} // namespace filenames
