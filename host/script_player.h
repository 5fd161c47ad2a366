// Plays a key script into a machine: each key at its moment, waits counted
// in frames, shots at the next presented frame. The headless and the web
// host both play scripts through it, so one script gives the same frames in
// both.
#pragma once
#include "host/key_script.h"
#include "platform/machine.h"

#include <cstddef>
#include <cstdint>

namespace host {

class ScriptPlayer {
  public:
    explicit ScriptPlayer(const KeyScript& script) : script_(script) {}

    // Uses the tokens that are due at a retrace (atRetrace) or when the
    // program looks for a key; true when it typed a key for the program.
    bool use(platform::Machine& machine, bool atRetrace);
    // The shot token this frame's picture is for, or nullptr.
    const ScriptToken* dueShot() const;
    // The picture for dueShot() was taken at the machine's current frame.
    void shotTaken(const platform::Machine& machine);
    bool usedUp() const { return current() == nullptr; }

  private:
    // The token to use next, read from the script's text where it stands
    // (tokens are short, and the script holds no list of them).
    const ScriptToken* current() const;
    void advance();

    const KeyScript& script_;
    KeyScript::Position at_ = 0;
    mutable ScriptToken token_;
    uint64_t lastUsedFrame_ = 0; // the frame at which the token before the current one was used
};

} // namespace host
