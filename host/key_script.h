// The key script of the headless host: the keys to type and when, as tokens
// separated by white space (see --help). Parsing is separate from playing so
// that a bad token is reported before the program starts. The script keeps
// only its text; tokens are read from it one at a time as they are used, so
// a script takes the memory of its own size and no more.
#pragma once
#include "host/pc_keys.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Larger scripts are refused rather than read: a script of this size is
// already days of typing.
inline constexpr size_t MaxKeyScriptBytes = 16 * 1024 * 1024;

struct ScriptToken {
    enum class Kind { Key, Now, Wait, Shot };
    Kind kind = Kind::Key;
    PcKey key;             // Key, Now
    uint64_t frames = 0;   // Wait
    std::string_view name; // Shot: the file name without .png
    std::string_view text; // the token as written, for messages
};

class KeyScript {
  public:
    // Where the next token starts; 0 is the first.
    using Position = size_t;

    // Reads the token at `at` into `token` and moves `at` past it; false at
    // the end of the script. The token's text points into the script.
    bool next(Position& at, ScriptToken& token) const;
    bool empty() const { return tokenCount_ == 0; }
    size_t tokenCount() const { return tokenCount_; }
    bool hasShots() const { return hasShots_; }

  private:
    friend bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error);
    std::string text_;
    size_t tokenCount_ = 0;
    bool hasShots_ = false;
};

// Checks the script text and keeps it. A '#' starts a comment up to the end
// of the line. On a bad token, or a text past MaxKeyScriptBytes, returns
// false and says why in `error` (bytes that do not print are shown escaped).
bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error);

// A file's or standard input's ("-") script text, refused past
// MaxKeyScriptBytes without reading it all.
bool readKeyScriptFile(const std::string& path, std::string& text, std::string& error);

} // namespace host
