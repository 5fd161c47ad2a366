// Text from files as a terminal is shown it: what a terminal would act on
// comes out as an escape, everything that prints as it was.
#include "lib/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printable, EscapesWhatATerminalWouldObeyAndKeepsWhatPrints) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain name.png", "plain name.png"},
        {"back\\slash", "back\\slash"},
        {"two\nlines\tand\r", "two\\nlines\\tand\\r"},
        {"\x1b[2J\x07\x7f", "\\x1B[2J\\x07\\x7F"},
        {"Ent\xc3\xa9"
         "e \xe2\x94\x80 \xf0\x9f\x93\xb7",
         "Ent\xc3\xa9"
         "e \xe2\x94\x80 \xf0\x9f\x93\xb7"}, // UTF-8 that prints stays
        {"\xc2\x9b"
         "31m",
         "\\u009B31m"}, // C1 CSI
        {"\xe2\x80\xae"
         "gnp.exe",
         "\\u202Egnp.exe"},                           // right-to-left override
        {"\x9b\xff\xc3", "\\x9B\\xFF\\xC3"},          // bytes of no character
        {"\xc0\xaf", "\\xC0\\xAF"},                   // an overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},          // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // past U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminal::printable(c.text), c.shown) << c.shown;
        EXPECT_EQ(terminal::printable(c.shown), c.shown) << "twice is once: " << c.shown;
    }
    EXPECT_EQ(terminal::printable(std::string(100, 'Q') + "\n", 60), std::string(60, 'Q') + "...");
}

} // namespace
