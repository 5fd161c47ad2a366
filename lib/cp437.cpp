#include "lib/cp437.h"

#include "lib/utf8.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace cp437 {

namespace {

struct Utf8Form {
    char bytes[3];
    uint8_t length;
};

constexpr Utf8Form encode(char32_t c) {
    if (c < 0x80) return {{static_cast<char>(c), 0, 0}, 1};
    if (c < 0x800)
        return {{static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
    return {{static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
             static_cast<char>(0x80 | (c & 0x3F))},
            3};
}

// Every byte's UTF-8 form, worked out once by the compiler.
constexpr std::array<Utf8Form, 256> Utf8Forms = [] {
    std::array<Utf8Form, 256> forms{};
    for (int byte = 0; byte < 256; ++byte)
        forms[byte] = encode(toCodePoint(static_cast<uint8_t>(byte)));
    return forms;
}();

// The same for what the text mode shows of each byte; 00h is a blank cell.
constexpr std::array<Utf8Form, 256> GlyphForms = [] {
    std::array<Utf8Form, 256> forms{};
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = glyphOf(static_cast<uint8_t>(byte));
        forms[byte] = encode(glyph == 0 ? U' ' : glyph);
    }
    return forms;
}();

struct Entry {
    char32_t codePoint;
    uint8_t byte;
};

// The upper half by code point, for the way back.
constexpr std::array<Entry, 128> ByCodePoint = [] {
    std::array<Entry, 128> entries{};
    for (int i = 0; i < 128; ++i)
        entries[i] = {UpperHalf[i], static_cast<uint8_t>(0x80 + i)};
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.codePoint < b.codePoint; });
    return entries;
}();

// A typing slip in the table would make two bytes one character, or put a
// character of the lower half or beyond three UTF-8 bytes up there.
constexpr bool tableIsSound() {
    for (size_t i = 0; i < ByCodePoint.size(); ++i) {
        if (ByCodePoint[i].codePoint < 0x80 || ByCodePoint[i].codePoint > 0xFFFF) return false;
        if (i > 0 && ByCodePoint[i - 1].codePoint == ByCodePoint[i].codePoint) return false;
    }
    return true;
}
static_assert(tableIsSound());

} // namespace

std::optional<uint8_t> fromCodePoint(char32_t codePoint) {
    if (codePoint < 0x80) return static_cast<uint8_t>(codePoint);
    const auto* at =
        std::lower_bound(ByCodePoint.begin(), ByCodePoint.end(), codePoint,
                         [](const Entry& entry, char32_t c) { return entry.codePoint < c; });
    if (at == ByCodePoint.end() || at->codePoint != codePoint) return std::nullopt;
    return at->byte;
}

std::string_view toUtf8(uint8_t byte) {
    const Utf8Form& form = Utf8Forms[byte];
    return {form.bytes, form.length};
}

std::string_view glyphUtf8(uint8_t byte) {
    const Utf8Form& form = GlyphForms[byte];
    return {form.bytes, form.length};
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char byte : bytes)
        out += toUtf8(static_cast<uint8_t>(byte));
    return out;
}

Encoded fromUtf8(std::string_view utf8) {
    Encoded result;
    result.bytes.reserve(utf8.size());
    int column = 0;
    for (size_t i = 0; i < utf8.size();) {
        ++column;
        char32_t codePoint = 0;
        const int length = static_cast<int>(::utf8::decode(utf8, i, codePoint));
        const auto byte = length > 0 ? fromCodePoint(codePoint) : std::nullopt;
        if (!byte) {
            result.bytes.clear();
            result.badColumn = column;
            if (length == 0) {
                result.problem = "not valid UTF-8";
            } else {
                char name[16];
                std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
                result.problem = "'" + std::string(utf8.substr(i, static_cast<size_t>(length))) +
                                 "' (" + name + ") has no code page 437 form";
            }
            return result;
        }
        result.bytes.push_back(static_cast<char>(*byte));
        i += static_cast<size_t>(length);
    }
    return result;
}

} // namespace cp437
