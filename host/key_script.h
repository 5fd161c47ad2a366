// The key script of the headless host: the keys to type and when, as tokens
// separated by white space (see --help). Parsing is separate from playing so
// that a bad token is reported before the program starts.
#pragma once
#include "host/pc_keys.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ScriptToken {
    enum class Kind { Key, Now, Wait, Shot };
    Kind kind = Kind::Key;
    PcKey key;           // Key, Now
    uint64_t frames = 0; // Wait
    std::string name;    // Shot: the file name without .png
    std::string text;    // the token as written, for messages
};

struct KeyScript {
    std::vector<ScriptToken> tokens;
};

// Parses the script text. A '#' starts a comment up to the end of the line.
// On a bad token returns false and names it in `error`.
bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error);

} // namespace host
