#include "host/script_player.h"

namespace host {

const ScriptToken* ScriptPlayer::dueShot() const {
    if (usedUp() || script_.tokens[next_].kind != ScriptToken::Kind::Shot) return nullptr;
    return &script_.tokens[next_];
}

void ScriptPlayer::shotTaken(const platform::Machine& machine) {
    ++next_;
    lastUsedFrame_ = machine.frame();
}

bool ScriptPlayer::use(platform::Machine& machine, bool atRetrace) {
    const auto& tokens = script_.tokens;
    while (next_ < tokens.size()) {
        const ScriptToken& token = tokens[next_];
        uint64_t now = machine.frame();
        switch (token.kind) {
        case ScriptToken::Kind::Wait:
            if (now < lastUsedFrame_ + token.frames) return false;
            lastUsedFrame_ += token.frames;
            ++next_;
            break;
        case ScriptToken::Kind::Now:
            if (!atRetrace) return false;
            // A full type-ahead buffer drops the key, as a PC's does.
            machine.pressKey(token.key.scanCode, token.key.character);
            lastUsedFrame_ = now;
            ++next_;
            break;
        case ScriptToken::Kind::Key:
            if (atRetrace) return false;
            machine.pressKey(token.key.scanCode, token.key.character);
            lastUsedFrame_ = now;
            ++next_;
            return true; // one key for each look
        case ScriptToken::Kind::Shot:
            return false; // used by the next presented frame
        }
    }
    return false;
}

} // namespace host
