// Code page 437: the typed table checked against the C library's own, the
// ways there and back, and the column of the first character at fault.
#include "lib/cp437.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <set>
#include <string>

namespace {

// One conversion by iconv, the reference; nothing if it refuses the text.
class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> operator()(std::string input) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string output(4 * input.size() + 4, '\0');
        char* in = input.data();
        size_t inLeft = input.size();
        char* out = output.data();
        size_t outLeft = output.size();
        if (iconv(cd_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1))
            return std::nullopt;
        output.resize(output.size() - outLeft);
        return output;
    }

  private:
    iconv_t cd_;
};

std::string utf32(char32_t c) {
    return {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF),
            static_cast<char>(c >> 16 & 0xFF), static_cast<char>(c >> 24)};
}

TEST(Cp437, EveryByteReadsAsIconvReadsIt) {
    Iconv toUtf8("UTF-8", "CP437");
    Iconv toUtf32("UTF-32LE", "CP437");
    ASSERT_TRUE(toUtf8.ok() && toUtf32.ok()) << "this system's iconv knows no CP437";
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const auto byte = static_cast<uint8_t>(b);
        const std::string in(1, static_cast<char>(b));
        EXPECT_EQ(toUtf32(in), utf32(cp437::toCodePoint(byte)));
        EXPECT_EQ(toUtf8(in), std::string(cp437::toUtf8(byte)));
    }
}

// Every character of Unicode, not only those of the table: a character that
// iconv would refuse must be refused here too, and one it takes must become
// the same byte. glibc's iconv drops the tag characters (U+E0000..U+E007F)
// without a word; they have no form here either, and are refused.
TEST(Cp437, EveryCharacterWritesAsIconvWritesIt) {
    Iconv utf8Of("UTF-8", "UTF-32LE");
    Iconv toCp437("CP437", "UTF-8");
    ASSERT_TRUE(utf8Of.ok() && toCp437.ok()) << "this system's iconv knows no CP437";
    int taken = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c == 0xD800) c = 0xE000; // surrogates are no characters
        const std::string utf8 = utf8Of(utf32(c)).value();
        auto expected = toCp437(utf8);
        if (expected && expected->empty()) expected.reset();
        const auto byte = cp437::fromCodePoint(c);
        const cp437::Encoded encoded = cp437::fromUtf8(utf8);
        if (expected) {
            ++taken;
            ASSERT_EQ(expected->size(), 1u) << std::hex << unsigned(c);
            ASSERT_EQ(byte, static_cast<uint8_t>((*expected)[0])) << std::hex << unsigned(c);
            ASSERT_EQ(encoded.bytes, *expected) << std::hex << unsigned(c);
            ASSERT_EQ(encoded.badColumn, 0);
        } else {
            ASSERT_EQ(byte, std::nullopt) << std::hex << unsigned(c);
            ASSERT_EQ(encoded.badColumn, 1) << std::hex << unsigned(c);
            ASSERT_TRUE(encoded.bytes.empty());
        }
    }
    EXPECT_EQ(taken, 256);
}

TEST(Cp437, AllBytesThereAndBackAgain) {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    const std::string utf8 = cp437::toUtf8(bytes);
    const cp437::Encoded back = cp437::fromUtf8(utf8);
    EXPECT_EQ(back.badColumn, 0) << back.problem;
    EXPECT_EQ(back.bytes, bytes);

    const std::string text = "┌─ Grüße, ½°C ─┐\n│ ▓▒░ █▄▀ │";
    const cp437::Encoded encoded = cp437::fromUtf8(text);
    ASSERT_EQ(encoded.badColumn, 0) << encoded.problem;
    EXPECT_EQ(encoded.bytes.size(), 28u); // one byte a character
    EXPECT_EQ(cp437::toUtf8(encoded.bytes), text);
}

// Columns count characters, not bytes, so that the message points where an
// editor shows the fault.
TEST(Cp437, TheFirstFaultIsNamedByItsColumn) {
    const struct {
        const char* utf8;
        int column;
        const char* problem;
    } cases[] = {
        {"ab€c", 3, "'€' (U+20AC) has no code page 437 form"},
        {"╔═╗ ☃ and €", 5, "'☃' (U+2603) has no code page 437 form"},
        {"ßü😀", 3, "'😀' (U+1F600) has no code page 437 form"},
        {"\xE2\x96\x93\xC3", 2, "not valid UTF-8"}, // cut short at the end
        {"a\x80", 2, "not valid UTF-8"},            // a continuation byte alone
        {"ab\xC3(", 3, "not valid UTF-8"},          // a lead byte without its follower
        {"\xC0\xAF", 1, "not valid UTF-8"},         // '/' in two bytes
        {"x\xED\xA0\x80", 2, "not valid UTF-8"},    // a surrogate
        {"\xF4\x90\x80\x80", 1, "not valid UTF-8"}, // beyond U+10FFFF
        {"░\xFF", 2, "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        const cp437::Encoded encoded = cp437::fromUtf8(c.utf8);
        EXPECT_EQ(encoded.badColumn, c.column);
        EXPECT_EQ(encoded.problem, c.problem);
        EXPECT_TRUE(encoded.bytes.empty()); // nothing half-converted
    }
}

// The text mode draws 256 different characters: a typing slip among the
// pictures would draw one twice.
TEST(Cp437, EveryByteShowsAGlyphOfItsOwn) {
    std::set<char32_t> shown;
    for (int b = 0; b < 256; ++b)
        shown.insert(cp437::glyphOf(static_cast<uint8_t>(b)));
    EXPECT_EQ(shown.size(), 256u);
    EXPECT_EQ(cp437::glyphOf(0x00), 0u); // blank, as the font leaves it
}

} // namespace
