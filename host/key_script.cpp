#include "host/key_script.h"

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

// The length of the UTF-8 sequence at `s` when it is one whole character
// that prints, else 0.
size_t printableUtf8(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    size_t length = b(0) >= 0xF0 ? 4 : b(0) >= 0xE0 ? 3 : b(0) >= 0xC2 ? 2 : 0;
    if (length == 0 || b(0) > 0xF4 || s.size() < length) return 0;
    uint32_t code = b(0) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b(i) & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    // C1 controls, and the marks that reorder or hide what a terminal shows.
    if (code < 0xA0 || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
        (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF)
        return 0;
    return length;
}

} // namespace

std::string printable(std::string_view text, size_t limit) {
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < text.size();) {
        if (shown >= limit) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            ++i;
        } else if (size_t n = printableUtf8(text.substr(i)); n != 0) {
            out.append(text, i, n);
            i += n;
        } else {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
            ++i;
        }
        ++shown;
    }
    return out;
}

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
            error = "bad key script token '" + printable(word) + "': " + why;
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
    const std::string name = standardInput ? "standard input" : printable(path, 200);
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
