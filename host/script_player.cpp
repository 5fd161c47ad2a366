#include "host/script_player.h"

namespace host {

const ScriptToken* ScriptPlayer::current() const {
    KeyScript::Position at = at_;
    return script_.next(at, token_) ? &token_ : nullptr;
}

void ScriptPlayer::advance() {
    ScriptToken used;
    script_.next(at_, used);
}

const ScriptToken* ScriptPlayer::dueShot() const {
    const ScriptToken* token = current();
    return token != nullptr && token->kind == ScriptToken::Kind::Shot ? token : nullptr;
}

void ScriptPlayer::shotTaken(const platform::Machine& machine) {
    advance();
    lastUsedFrame_ = machine.frame();
}

bool ScriptPlayer::use(platform::Machine& machine, bool atRetrace) {
    while (const ScriptToken* token = current()) {
        uint64_t now = machine.frame();
        switch (token->kind) {
        case ScriptToken::Kind::Wait:
            // A wait longer than any run stays a wait: never wraps round to none.
            if (token->frames > UINT64_MAX - lastUsedFrame_ || now < lastUsedFrame_ + token->frames)
                return false;
            lastUsedFrame_ += token->frames;
            advance();
            break;
        case ScriptToken::Kind::Now:
            if (!atRetrace) return false;
            // A full type-ahead buffer drops the key, as a PC's does.
            machine.pressKey(token->key.scanCode, token->key.character);
            lastUsedFrame_ = now;
            advance();
            break;
        case ScriptToken::Kind::Key:
            if (atRetrace) return false;
            machine.pressKey(token->key.scanCode, token->key.character);
            lastUsedFrame_ = now;
            advance();
            return true; // one key for each look
        case ScriptToken::Kind::Shot:
            return false; // used by the next presented frame
        }
    }
    return false;
}

} // namespace host
