#include "host/key_script.h"

#include <charconv>

namespace host {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool parseToken(std::string_view word, ScriptToken& token, std::string& why) {
    token.text = std::string(word);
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
        if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size())
            return why = "wait needs a number of frames", false;
        token.kind = ScriptToken::Kind::Wait;
        token.frames = frames;
        return true;
    }
    if (word.starts_with("shot:")) {
        std::string_view name = after("shot:");
        if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
            return why = "shot needs a file name without a folder", false;
        token.kind = ScriptToken::Kind::Shot;
        token.name = std::string(name);
        return true;
    }
    auto key = pcKeyByName(word);
    if (!key) return why = "unknown key name", false;
    token.kind = ScriptToken::Kind::Key;
    token.key = *key;
    return true;
}

} // namespace

bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error) {
    script.tokens.clear();
    size_t at = 0;
    while (at < text.size()) {
        if (isSpace(text[at])) {
            ++at;
            continue;
        }
        if (text[at] == '#') {
            while (at < text.size() && text[at] != '\n')
                ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        ScriptToken token;
        std::string why;
        if (!parseToken(text.substr(at, end - at), token, why)) {
            error = "bad key script token '" + token.text + "': " + why;
            return false;
        }
        script.tokens.push_back(std::move(token));
        at = end;
    }
    return true;
}

} // namespace host
