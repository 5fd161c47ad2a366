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

std::vector<ScriptToken> tokensOf(const KeyScript& script) {
    std::vector<ScriptToken> tokens;
    KeyScript::Position at = 0;
    for (ScriptToken t; script.next(at, t);)
        tokens.push_back(t);
    return tokens;
}

TEST(KeyScript, ParsesEveryKindOfToken) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(
        parseKeyScript("  Down\tnow:Shift+2\n wait:30 # a comment Up\nshot:menu-1 KpEnter wait:0\n",
                       script, error))
        << error;
    const auto tokens = tokensOf(script);
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(script.tokenCount(), 6u);
    EXPECT_TRUE(script.hasShots());
    EXPECT_EQ(tokens[0].kind, Kind::Key);
    EXPECT_EQ(tokens[0].key, (PcKey{0x50, 0}));
    EXPECT_EQ(tokens[1].kind, Kind::Now);
    EXPECT_EQ(tokens[1].key, (PcKey{0x03, '@'}));
    EXPECT_EQ(tokens[2].kind, Kind::Wait);
    EXPECT_EQ(tokens[2].frames, 30u);
    EXPECT_EQ(tokens[3].kind, Kind::Shot);
    EXPECT_EQ(tokens[3].name, "menu-1");
    EXPECT_EQ(tokens[4].key, (PcKey{0x1C, 0x0D}));
    EXPECT_EQ(tokens[5].frames, 0u);
    EXPECT_EQ(tokens[5].text, "wait:0");

    EXPECT_TRUE(parseKeyScript(" \n # nothing but a comment", script, error));
    EXPECT_TRUE(script.empty());
    EXPECT_FALSE(script.hasShots());
}

TEST(KeyScript, BadTokensAreNamed) {
    struct Case {
        std::string token;
        std::string shown; // as the message shows it
        const char* why;
    };
    const Case cases[] = {
        {"Enterr", "Enterr", "unknown key name"},
        {"wait:", "wait:", "number of frames"},
        {"wait:x", "wait:x", "number of frames"},
        {"wait:-1", "wait:-1", "number of frames"},
        {"wait:5s", "wait:5s", "number of frames"},
        {"wait:18446744073709551616", "wait:18446744073709551616",
         "too many frames to count (at most 18446744073709551615)"},
        {"wait:99999999999999999999999999", "wait:99999999999999999999999999", "too many"},
        {"now:", "now:", "unknown key name"},
        {"now:Foo", "now:Foo", "unknown key name"},
        {"shot:", "shot:", "file name"},
        {"shot:a/b", "shot:a/b", "file name"},
        {"Shift+", "Shift+", "unknown key name"},
        {"later:A", "later:A", "unknown key name"},
        {"enter", "enter", "unknown key name"},
        // A terminal shown the raw bytes would obey them.
        {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07", "unknown key name"},
        {"\x1b[2J\x7f", "\\x1B[2J\\x7F", "unknown key name"},
        {"Entr\xc3\xa9"
         "e",
         "Entr\xc3\xa9"
         "e",
         "unknown key name"}, // UTF-8 that prints stays
        {"\xe2\x80\xae"
         "A",
         "\\u202EA", "unknown key name"}, // right-to-left override
        {"bad\xff\xc3", "bad\\xFF\\xC3", "unknown key name"},
        {std::string(5000, 'Q'), std::string(60, 'Q') + "...", "unknown key name"},
    };
    for (const Case& c : cases) {
        KeyScript script;
        std::string error;
        EXPECT_FALSE(parseKeyScript("Enter " + c.token + " Esc", script, error)) << c.shown;
        for (char ch : error)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << c.shown;
        EXPECT_NE(error.find("'" + c.shown + "': "), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(KeyScript, AScriptPastTheLimitIsRefused) {
    KeyScript script;
    std::string error;
    std::string text;
    while (text.size() + 6 <= MaxKeyScriptBytes)
        text += "Enter ";
    text.resize(MaxKeyScriptBytes, ' ');
    EXPECT_TRUE(parseKeyScript(text, script, error)) << error;
    text += ' ';
    EXPECT_FALSE(parseKeyScript(text, script, error));
    EXPECT_NE(error.find("at most 16 MiB"), std::string::npos) << error;
}

} // namespace
} // namespace host
