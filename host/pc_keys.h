// The keyboard as the program sees it: the words the BIOS puts into its
// type-ahead buffer (scan code and character) for each key we can type, shared
// by the key script and the window's keyboard so that both type the same keys.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct PcKey {
    uint8_t scanCode = 0;
    uint8_t character = 0;
    bool operator==(const PcKey&) const = default;
};

// A key name of the key script ("Esc", "Kp7", "F12", "Shift+Equals", ...).
std::optional<PcKey> pcKeyByName(std::string_view name);

// The modifiers the window host passes along with a key.
struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool capsLock = false;
    bool numLock = true;
};

// A key of the window's keyboard by its SDL scan code (SDL_Scancode as int),
// or nothing for keys the PC keyboard does not have.
std::optional<PcKey> pcKeyBySdlScancode(int sdlScancode, KeyModifiers modifiers);

} // namespace host
