// Text that came from a file (a file name, a title, a label, a token), as it
// may be shown on a terminal: a terminal shown the raw bytes would obey the
// controls among them, and a report or a folder from someone else may hold
// any bytes at all.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace terminal {

// `text` with each character a terminal acts on instead of showing written
// as an escape: tab, line feed and carriage return as \t, \n and \r, the
// other C0 controls and DEL as \x1B, the C1 controls (U+0080..U+009F) and
// the marks that reorder or hide text (U+202E, U+200B, ...) as \u009B, and
// each byte that is not part of valid UTF-8 as \xC3. Everything else stays
// as it is, a backslash too, so that applying it twice gives what once does.
// Past `limit` characters the rest is left out and "..." marks the cut.
std::string printable(std::string_view text, std::size_t limit = std::string_view::npos);

} // namespace terminal
