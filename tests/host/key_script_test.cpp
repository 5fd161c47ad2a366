#include "host/key_script.h"
#include "host/pc_keys.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

namespace host {
namespace {

using Kind = ScriptToken::Kind;

struct KeyCase {
    const char* name;
    uint8_t scan;
    uint8_t character;
};

TEST(PcKeys, NamesGiveTheWordsThePcBiosBuffers) {
    const KeyCase cases[] = {
        {"Esc", 0x01, 0x1B},       {"Enter", 0x1C, 0x0D},
        {"Space", 0x39, ' '},      {"Tab", 0x0F, 0x09},
        {"Shift+Tab", 0x0F, 0x00}, {"Backspace", 0x0E, 0x08},
        {"Up", 0x48, 0},           {"Down", 0x50, 0},
        {"Left", 0x4B, 0},         {"Right", 0x4D, 0},
        {"Minus", 0x0C, '-'},      {"Shift+Minus", 0x0C, '_'},
        {"Equals", 0x0D, '='},     {"Shift+Equals", 0x0D, '+'},
        {"KpMinus", 0x4A, '-'},    {"KpPlus", 0x4E, '+'},
        {"KpEnter", 0x1C, 0x0D},   {"Kp0", 0x52, '0'},
        {"Kp1", 0x4F, '1'},        {"Kp2", 0x50, '2'},
        {"Kp3", 0x51, '3'},        {"Kp4", 0x4B, '4'},
        {"Kp5", 0x4C, '5'},        {"Kp6", 0x4D, '6'},
        {"Kp7", 0x47, '7'},        {"Kp8", 0x48, '8'},
        {"Kp9", 0x49, '9'},        {"Shift+Kp8", 0x48, 0},
        {"1", 0x02, '1'},          {"2", 0x03, '2'},
        {"Shift+2", 0x03, '@'},    {"9", 0x0A, '9'},
        {"0", 0x0B, '0'},          {"Shift+0", 0x0B, ')'},
        {"A", 0x1E, 'a'},          {"Shift+A", 0x1E, 'A'},
        {"Q", 0x10, 'q'},          {"Z", 0x2C, 'z'},
        {"M", 0x32, 'm'},          {"F1", 0x3B, 0},
        {"F10", 0x44, 0},          {"Shift+F1", 0x54, 0},
        {"F11", 0x85, 0},          {"F12", 0x86, 0},
        {"Shift+F12", 0x88, 0},    {"Shift+Esc", 0x01, 0x1B},
    };
    for (const KeyCase& c : cases) {
        auto key = pcKeyByName(c.name);
        ASSERT_TRUE(key.has_value()) << c.name;
        EXPECT_EQ(*key, (PcKey{c.scan, c.character})) << c.name;
    }
    for (const char* bad :
         {"esc", "a", "Kp10", "F13", "Shift+", "Shift+Shift+A", "Ctrl+A", "", "Return"})
        EXPECT_FALSE(pcKeyByName(bad).has_value()) << bad;
}

TEST(PcKeys, WindowKeysMatchTheScriptNamesAndHonourModifiers) {
    struct SdlCase {
        int sdl;
        KeyModifiers mods;
        uint8_t scan;
        uint8_t character;
    };
    KeyModifiers none;
    KeyModifiers shift;
    shift.shift = true;
    KeyModifiers caps;
    caps.capsLock = true;
    KeyModifiers ctrl;
    ctrl.ctrl = true;
    KeyModifiers alt;
    alt.alt = true;
    KeyModifiers numOff;
    numOff.numLock = false;
    const SdlCase cases[] = {
        {SDL_SCANCODE_2, none, 0x03, '2'},       {SDL_SCANCODE_2, shift, 0x03, '@'},
        {SDL_SCANCODE_UP, none, 0x48, 0},        {SDL_SCANCODE_KP_8, none, 0x48, '8'},
        {SDL_SCANCODE_KP_8, numOff, 0x48, 0},    {SDL_SCANCODE_DOWN, none, 0x50, 0},
        {SDL_SCANCODE_KP_2, numOff, 0x50, 0},    {SDL_SCANCODE_KP_MINUS, none, 0x4A, '-'},
        {SDL_SCANCODE_KP_PLUS, none, 0x4E, '+'}, {SDL_SCANCODE_KP_ENTER, none, 0x1C, 0x0D},
        {SDL_SCANCODE_EQUALS, shift, 0x0D, '+'}, {SDL_SCANCODE_A, caps, 0x1E, 'A'},
        {SDL_SCANCODE_A, ctrl, 0x1E, 0x01},      {SDL_SCANCODE_A, alt, 0x1E, 0},
        {SDL_SCANCODE_1, alt, 0x78, 0},          {SDL_SCANCODE_ESCAPE, none, 0x01, 0x1B},
    };
    for (const SdlCase& c : cases) {
        auto key = pcKeyBySdlScancode(c.sdl, c.mods);
        ASSERT_TRUE(key.has_value()) << c.sdl;
        EXPECT_EQ(*key, (PcKey{c.scan, c.character})) << "SDL scancode " << c.sdl;
    }
    // A PC puts nothing into the buffer for a modifier alone.
    EXPECT_FALSE(pcKeyBySdlScancode(SDL_SCANCODE_LSHIFT, none).has_value());
    EXPECT_FALSE(pcKeyBySdlScancode(SDL_SCANCODE_LCTRL, none).has_value());
}

TEST(KeyScript, ParsesEveryKindOfToken) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(
        parseKeyScript("  Down\tnow:Shift+2\n wait:30 # a comment Up\nshot:menu-1 KpEnter wait:0\n",
                       script, error))
        << error;
    ASSERT_EQ(script.tokens.size(), 6u);
    EXPECT_EQ(script.tokens[0].kind, Kind::Key);
    EXPECT_EQ(script.tokens[0].key, (PcKey{0x50, 0}));
    EXPECT_EQ(script.tokens[1].kind, Kind::Now);
    EXPECT_EQ(script.tokens[1].key, (PcKey{0x03, '@'}));
    EXPECT_EQ(script.tokens[2].kind, Kind::Wait);
    EXPECT_EQ(script.tokens[2].frames, 30u);
    EXPECT_EQ(script.tokens[3].kind, Kind::Shot);
    EXPECT_EQ(script.tokens[3].name, "menu-1");
    EXPECT_EQ(script.tokens[4].key, (PcKey{0x1C, 0x0D}));
    EXPECT_EQ(script.tokens[5].frames, 0u);

    EXPECT_TRUE(parseKeyScript(" \n # nothing but a comment", script, error));
    EXPECT_TRUE(script.tokens.empty());
}

TEST(KeyScript, BadTokensAreNamed) {
    for (const char* bad : {"Enterr", "wait:", "wait:x", "wait:-1", "wait:5s", "now:", "now:Foo",
                            "shot:", "shot:a/b", "Shift+", "later:A", "enter"}) {
        KeyScript script;
        std::string error;
        std::string text = std::string("Enter ") + bad + " Esc";
        EXPECT_FALSE(parseKeyScript(text, script, error)) << bad;
        EXPECT_NE(error.find(std::string("'") + bad + "'"), std::string::npos) << error;
    }
}

} // namespace
} // namespace host
