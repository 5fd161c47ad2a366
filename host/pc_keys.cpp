#include "host/pc_keys.h"

#include <SDL_scancode.h>

namespace host {
namespace {

enum class Kind : uint8_t {
    Plain,    // the character does not change with Shift, or is given for both
    Letter,   // Caps Lock and Ctrl apply
    Digit,    // main row: Alt gives the BIOS's Alt-digit codes
    Keypad,   // Num Lock (or Shift) decides between the digit and the cursor key
    Function, // Shift, Ctrl and Alt give the BIOS's separate codes
};

struct KeyDef {
    const char* name; // in the key script; nullptr for keys only the window has
    int sdl;
    uint8_t scan;
    uint8_t character;
    uint8_t shiftCharacter;
    Kind kind;
    uint8_t shiftScan = 0; // Function keys only; 0 means the same scan code
};

// Scan codes as the BIOS buffer holds them. The cursor block's keys give the
// same scan code as their keypad twins with character 0, as INT 16h 00h hands
// them over; F11 and F12 are the enhanced keyboard's 85h and 86h.
constexpr KeyDef Keys[] = {
    {"Esc", SDL_SCANCODE_ESCAPE, 0x01, 0x1B, 0x1B, Kind::Plain},
    {"1", SDL_SCANCODE_1, 0x02, '1', '!', Kind::Digit},
    {"2", SDL_SCANCODE_2, 0x03, '2', '@', Kind::Digit},
    {"3", SDL_SCANCODE_3, 0x04, '3', '#', Kind::Digit},
    {"4", SDL_SCANCODE_4, 0x05, '4', '$', Kind::Digit},
    {"5", SDL_SCANCODE_5, 0x06, '5', '%', Kind::Digit},
    {"6", SDL_SCANCODE_6, 0x07, '6', '^', Kind::Digit},
    {"7", SDL_SCANCODE_7, 0x08, '7', '&', Kind::Digit},
    {"8", SDL_SCANCODE_8, 0x09, '8', '*', Kind::Digit},
    {"9", SDL_SCANCODE_9, 0x0A, '9', '(', Kind::Digit},
    {"0", SDL_SCANCODE_0, 0x0B, '0', ')', Kind::Digit},
    {"Minus", SDL_SCANCODE_MINUS, 0x0C, '-', '_', Kind::Digit},
    {"Equals", SDL_SCANCODE_EQUALS, 0x0D, '=', '+', Kind::Digit},
    {"Backspace", SDL_SCANCODE_BACKSPACE, 0x0E, 0x08, 0x08, Kind::Plain},
    {"Tab", SDL_SCANCODE_TAB, 0x0F, 0x09, 0x00, Kind::Plain},
    {"Q", SDL_SCANCODE_Q, 0x10, 'q', 'Q', Kind::Letter},
    {"W", SDL_SCANCODE_W, 0x11, 'w', 'W', Kind::Letter},
    {"E", SDL_SCANCODE_E, 0x12, 'e', 'E', Kind::Letter},
    {"R", SDL_SCANCODE_R, 0x13, 'r', 'R', Kind::Letter},
    {"T", SDL_SCANCODE_T, 0x14, 't', 'T', Kind::Letter},
    {"Y", SDL_SCANCODE_Y, 0x15, 'y', 'Y', Kind::Letter},
    {"U", SDL_SCANCODE_U, 0x16, 'u', 'U', Kind::Letter},
    {"I", SDL_SCANCODE_I, 0x17, 'i', 'I', Kind::Letter},
    {"O", SDL_SCANCODE_O, 0x18, 'o', 'O', Kind::Letter},
    {"P", SDL_SCANCODE_P, 0x19, 'p', 'P', Kind::Letter},
    {nullptr, SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{', Kind::Plain},
    {nullptr, SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}', Kind::Plain},
    {"Enter", SDL_SCANCODE_RETURN, 0x1C, 0x0D, 0x0D, Kind::Plain},
    {"A", SDL_SCANCODE_A, 0x1E, 'a', 'A', Kind::Letter},
    {"S", SDL_SCANCODE_S, 0x1F, 's', 'S', Kind::Letter},
    {"D", SDL_SCANCODE_D, 0x20, 'd', 'D', Kind::Letter},
    {"F", SDL_SCANCODE_F, 0x21, 'f', 'F', Kind::Letter},
    {"G", SDL_SCANCODE_G, 0x22, 'g', 'G', Kind::Letter},
    {"H", SDL_SCANCODE_H, 0x23, 'h', 'H', Kind::Letter},
    {"J", SDL_SCANCODE_J, 0x24, 'j', 'J', Kind::Letter},
    {"K", SDL_SCANCODE_K, 0x25, 'k', 'K', Kind::Letter},
    {"L", SDL_SCANCODE_L, 0x26, 'l', 'L', Kind::Letter},
    {nullptr, SDL_SCANCODE_SEMICOLON, 0x27, ';', ':', Kind::Plain},
    {nullptr, SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"', Kind::Plain},
    {nullptr, SDL_SCANCODE_GRAVE, 0x29, '`', '~', Kind::Plain},
    {nullptr, SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|', Kind::Plain},
    {"Z", SDL_SCANCODE_Z, 0x2C, 'z', 'Z', Kind::Letter},
    {"X", SDL_SCANCODE_X, 0x2D, 'x', 'X', Kind::Letter},
    {"C", SDL_SCANCODE_C, 0x2E, 'c', 'C', Kind::Letter},
    {"V", SDL_SCANCODE_V, 0x2F, 'v', 'V', Kind::Letter},
    {"B", SDL_SCANCODE_B, 0x30, 'b', 'B', Kind::Letter},
    {"N", SDL_SCANCODE_N, 0x31, 'n', 'N', Kind::Letter},
    {"M", SDL_SCANCODE_M, 0x32, 'm', 'M', Kind::Letter},
    {nullptr, SDL_SCANCODE_COMMA, 0x33, ',', '<', Kind::Plain},
    {nullptr, SDL_SCANCODE_PERIOD, 0x34, '.', '>', Kind::Plain},
    {nullptr, SDL_SCANCODE_SLASH, 0x35, '/', '?', Kind::Plain},
    {nullptr, SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', '*', Kind::Plain},
    {"Space", SDL_SCANCODE_SPACE, 0x39, ' ', ' ', Kind::Plain},
    {"F1", SDL_SCANCODE_F1, 0x3B, 0, 0, Kind::Function, 0x54},
    {"F2", SDL_SCANCODE_F2, 0x3C, 0, 0, Kind::Function, 0x55},
    {"F3", SDL_SCANCODE_F3, 0x3D, 0, 0, Kind::Function, 0x56},
    {"F4", SDL_SCANCODE_F4, 0x3E, 0, 0, Kind::Function, 0x57},
    {"F5", SDL_SCANCODE_F5, 0x3F, 0, 0, Kind::Function, 0x58},
    {"F6", SDL_SCANCODE_F6, 0x40, 0, 0, Kind::Function, 0x59},
    {"F7", SDL_SCANCODE_F7, 0x41, 0, 0, Kind::Function, 0x5A},
    {"F8", SDL_SCANCODE_F8, 0x42, 0, 0, Kind::Function, 0x5B},
    {"F9", SDL_SCANCODE_F9, 0x43, 0, 0, Kind::Function, 0x5C},
    {"F10", SDL_SCANCODE_F10, 0x44, 0, 0, Kind::Function, 0x5D},
    {"F11", SDL_SCANCODE_F11, 0x85, 0, 0, Kind::Function, 0x87},
    {"F12", SDL_SCANCODE_F12, 0x86, 0, 0, Kind::Function, 0x88},
    {"Kp7", SDL_SCANCODE_KP_7, 0x47, '7', '7', Kind::Keypad},
    {"Kp8", SDL_SCANCODE_KP_8, 0x48, '8', '8', Kind::Keypad},
    {"Kp9", SDL_SCANCODE_KP_9, 0x49, '9', '9', Kind::Keypad},
    {"KpMinus", SDL_SCANCODE_KP_MINUS, 0x4A, '-', '-', Kind::Plain},
    {"Kp4", SDL_SCANCODE_KP_4, 0x4B, '4', '4', Kind::Keypad},
    {"Kp5", SDL_SCANCODE_KP_5, 0x4C, '5', '5', Kind::Keypad},
    {"Kp6", SDL_SCANCODE_KP_6, 0x4D, '6', '6', Kind::Keypad},
    {"KpPlus", SDL_SCANCODE_KP_PLUS, 0x4E, '+', '+', Kind::Plain},
    {"Kp1", SDL_SCANCODE_KP_1, 0x4F, '1', '1', Kind::Keypad},
    {"Kp2", SDL_SCANCODE_KP_2, 0x50, '2', '2', Kind::Keypad},
    {"Kp3", SDL_SCANCODE_KP_3, 0x51, '3', '3', Kind::Keypad},
    {"Kp0", SDL_SCANCODE_KP_0, 0x52, '0', '0', Kind::Keypad},
    {nullptr, SDL_SCANCODE_KP_PERIOD, 0x53, '.', '.', Kind::Keypad},
    {"KpEnter", SDL_SCANCODE_KP_ENTER, 0x1C, 0x0D, 0x0D, Kind::Plain},
    {nullptr, SDL_SCANCODE_KP_DIVIDE, 0x35, '/', '/', Kind::Plain},
    {"Up", SDL_SCANCODE_UP, 0x48, 0, 0, Kind::Plain},
    {"Down", SDL_SCANCODE_DOWN, 0x50, 0, 0, Kind::Plain},
    {"Left", SDL_SCANCODE_LEFT, 0x4B, 0, 0, Kind::Plain},
    {"Right", SDL_SCANCODE_RIGHT, 0x4D, 0, 0, Kind::Plain},
    {nullptr, SDL_SCANCODE_HOME, 0x47, 0, 0, Kind::Plain},
    {nullptr, SDL_SCANCODE_END, 0x4F, 0, 0, Kind::Plain},
    {nullptr, SDL_SCANCODE_PAGEUP, 0x49, 0, 0, Kind::Plain},
    {nullptr, SDL_SCANCODE_PAGEDOWN, 0x51, 0, 0, Kind::Plain},
    {nullptr, SDL_SCANCODE_INSERT, 0x52, 0, 0, Kind::Plain},
    {nullptr, SDL_SCANCODE_DELETE, 0x53, 0, 0, Kind::Plain},
};

PcKey strike(const KeyDef& key, const KeyModifiers& mods) {
    switch (key.kind) {
    case Kind::Letter: {
        if (mods.alt) return {key.scan, 0};
        if (mods.ctrl) return {key.scan, static_cast<uint8_t>(key.character & 0x1F)};
        bool upper = mods.shift != mods.capsLock;
        return {key.scan, upper ? key.shiftCharacter : key.character};
    }
    case Kind::Digit:
        if (mods.alt) {
            // Alt+1..Alt+0, Alt+Minus, Alt+Equals: 78h..83h in key order.
            return {static_cast<uint8_t>(0x78 + (key.scan - 0x02)), 0};
        }
        return {key.scan, mods.shift ? key.shiftCharacter : key.character};
    case Kind::Keypad: {
        bool digit = mods.numLock != mods.shift;
        return {key.scan, digit && !mods.alt ? key.character : uint8_t{0}};
    }
    case Kind::Function: {
        if (key.scan >= 0x3B && key.scan <= 0x44) {
            // F1..F10: Shift 54h.., Ctrl 5Eh.., Alt 68h..
            if (mods.alt) return {static_cast<uint8_t>(key.scan + 0x2D), 0};
            if (mods.ctrl) return {static_cast<uint8_t>(key.scan + 0x23), 0};
        } else {
            // F11, F12: Ctrl 89h/8Ah, Alt 8Bh/8Ch.
            if (mods.alt) return {static_cast<uint8_t>(key.scan + 0x06), 0};
            if (mods.ctrl) return {static_cast<uint8_t>(key.scan + 0x04), 0};
        }
        return {mods.shift ? key.shiftScan : key.scan, 0};
    }
    case Kind::Plain:
        break;
    }
    if (mods.alt) return {key.scan, 0};
    return {key.scan, mods.shift ? key.shiftCharacter : key.character};
}

} // namespace

std::optional<PcKey> pcKeyByName(std::string_view name) {
    KeyModifiers mods;
    constexpr std::string_view shiftPrefix = "Shift+";
    if (name.starts_with(shiftPrefix)) {
        mods.shift = true;
        name.remove_prefix(shiftPrefix.size());
    }
    for (const KeyDef& key : Keys) {
        if (key.name != nullptr && name == key.name) return strike(key, mods);
    }
    return std::nullopt;
}

std::optional<PcKey> pcKeyBySdlScancode(int sdlScancode, KeyModifiers modifiers) {
    for (const KeyDef& key : Keys) {
        if (key.sdl == sdlScancode) return strike(key, modifiers);
    }
    return std::nullopt;
}

} // namespace host
