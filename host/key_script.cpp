#include "host/key_script.h"

#include "lib/printable.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The next token's text from `at` on, skipping white space and comments;
// empty at the end.
std::string_view nextWord(std::string_view text, size_t& at) {
    while (at < text.size()) {
        if (isSpace(text[at])) {
            ++at;
        } else if (text[at] == '#') {
            while (at < text.size() && text[at] != '\n')
                ++at;
        } else {
            break;
        }
    }
    const size_t start = at;
    while (at < text.size() && !isSpace(text[at]))
        ++at;
    return text.substr(start, at - start);
}

bool parseToken(std::string_view word, ScriptToken& token, std::string& why) {
    token.text = word;
    auto after = [&](std::string_view prefix) {
        return word.starts_with(prefix) ? word.substr(prefix.size()) : std::string_view{};
    };
    if (word.starts_with("now:")) {
        auto key = pcKeyByName(after("now:"));
        if (!key) return why = "unknown key name", false;
        token.kind = ScriptToken::Kind::Now;
        token.key = *key;
        return true;
    }
    if (word.starts_with("wait:")) {
        std::string_view digits = after("wait:");
        uint64_t frames = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), frames);
        const bool allDigits = !digits.empty() && end == digits.data() + digits.size();
        if (ec == std::errc::result_out_of_range &&
            digits.find_first_not_of("0123456789") == std::string_view::npos)
            return why = "too many frames to count (at most " +
                         std::to_string(std::numeric_limits<uint64_t>::max()) + ")",
                   false;
        if (!allDigits || ec != std::errc{}) return why = "wait needs a number of frames", false;
        token.kind = ScriptToken::Kind::Wait;
        token.frames = frames;
        return true;
    }
    if (word.starts_with("shot:")) {
        std::string_view name = after("shot:");
        if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
            return why = "shot needs a file name without a folder", false;
        token.kind = ScriptToken::Kind::Shot;
        token.name = name;
        return true;
    }
    auto key = pcKeyByName(word);
    if (!key) return why = "unknown key name", false;
    token.kind = ScriptToken::Kind::Key;
    token.key = *key;
    return true;
}

std::string sizeText(size_t bytes) {
    return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                                      : std::to_string(bytes) + " bytes";
}

} // namespace

bool KeyScript::next(Position& at, ScriptToken& token) const {
    std::string_view word = nextWord(text_, at);
    if (word.empty()) return false;
    std::string why;
    parseToken(word, token, why); // the whole text was checked when it was parsed
    return true;
}

bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error) {
    script = KeyScript{};
    if (text.size() > MaxKeyScriptBytes) {
        error = "the key script is " + std::to_string(text.size()) + " bytes; at most " +
                sizeText(MaxKeyScriptBytes) + " is taken";
        return false;
    }
    size_t count = 0;
    bool shots = false;
    for (size_t at = 0;;) {
        std::string_view word = nextWord(text, at);
        if (word.empty()) break;
        ScriptToken token;
        std::string why;
        if (!parseToken(word, token, why)) {
            error = "bad key script token '" + terminal::printable(word, 60) + "': " + why;
            return false;
        }
        ++count;
        shots = shots || token.kind == ScriptToken::Kind::Shot;
    }
    script.text_ = std::string(text);
    script.tokenCount_ = count;
    script.hasShots_ = shots;
    return true;
}

bool readKeyScriptFile(const std::string& path, std::string& text, std::string& error) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : terminal::printable(path, 200);
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read key script " + name + ": " + std::strerror(errno);
        return false;
    }
    auto tooLarge = [&] {
        error = "key script " + name + " is larger than the " + sizeText(MaxKeyScriptBytes) +
                " a script may be";
        return false;
    };
    struct stat info {};
    bool ok = true;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uintmax_t>(info.st_size) > MaxKeyScriptBytes) {
        ok = tooLarge();
    } else {
        text.clear();
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read key script " + name + ": " + std::strerror(errno);
                ok = false;
                break;
            }
            if (n == 0) break;
            if (text.size() + static_cast<size_t>(n) > MaxKeyScriptBytes) {
                ok = tooLarge();
                break;
            }
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    if (!standardInput) ::close(fd);
    return ok;
}

} // namespace host
