// Letters the fonts lack: a caption, label or text line is UTF-8 as any
// editor writes it, and the fonts have the characters 32..122 only. A
// letter with an accent, a typographic quote or dash, a ligature, an
// unusual space is shown as the nearest characters the fonts have; what has
// no such neighbour (a currency sign, another script) is named as the
// character it is, never as one of its bytes.
#include "dataset/folder.h"
#include "lib/utf8.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace dataset {

namespace {

// U+00A0..U+00FF. nullptr: no sensible fold (a currency sign, a symbol
// whose meaning would be lost).
constexpr const char* Latin1[96] = {
    " ",     "!",   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // A0 NBSP ¡ ¢ £ ¤ ¥ ¦ §
    nullptr, "(c)", "a",     "<<",    nullptr, "",      "(R)",   nullptr, // ¨ © ª « ¬ SHY ® ¯
    nullptr, "+/-", "2",     "3",     "'",     "u",     nullptr, ".",     // ° ± ² ³ ´ µ ¶ ·
    nullptr, "1",   "o",     ">>",    "1/4",   "1/2",   "3/4",   "?",     // ¸ ¹ º » ¼ ½ ¾ ¿
    "A",     "A",   "A",     "A",     "A",     "A",     "AE",    "C",     // À Á Â Ã Ä Å Æ Ç
    "E",     "E",   "E",     "E",     "I",     "I",     "I",     "I",     // È É Ê Ë Ì Í Î Ï
    "D",     "N",   "O",     "O",     "O",     "O",     "O",     "x",     // Ð Ñ Ò Ó Ô Õ Ö ×
    "O",     "U",   "U",     "U",     "U",     "Y",     "Th",    "ss",    // Ø Ù Ú Û Ü Ý Þ ß
    "a",     "a",   "a",     "a",     "a",     "a",     "ae",    "c",     // à á â ã ä å æ ç
    "e",     "e",   "e",     "e",     "i",     "i",     "i",     "i",     // è é ê ë ì í î ï
    "d",     "n",   "o",     "o",     "o",     "o",     "o",     nullptr, // ð ñ ò ó ô õ ö ÷
    "o",     "u",   "u",     "u",     "u",     "y",     "th",    "y",     // ø ù ú û ü ý þ ÿ
};

// U+0100..U+017F, Latin Extended-A, in code point order: each letter
// without its accent (Ł to L, ő to o, ž to z), the ligatures spelt out.
constexpr const char* LatinExtendedA =
    "A a A a A a C c C c C c C c D d D d E e E e E e E e E e G g G g G g G g H h H h "
    "I i I i I i I i I i IJ ij J j K k k L l L l L l L l L l N n N n N n 'n N n "
    "O o O o O o OE oe R r R r R r S s S s S s S s T t T t T t U u U u U u U u U u U u "
    "W w Y y Y Z z Z z Z z s";

struct Fold {
    char32_t from;
    const char* to;
};

// The rest, in code point order: spacing accents, punctuation, spaces and
// the characters that show nothing.
constexpr Fold Others[] = {
    {0x02BC, "'"},  {0x02C6, "^"},  {0x02DC, "~"}, {0x2000, " "},  {0x2001, " "},   {0x2002, " "},
    {0x2003, " "},  {0x2004, " "},  {0x2005, " "}, {0x2006, " "},  {0x2007, " "},   {0x2008, " "},
    {0x2009, " "},  {0x200A, " "},  {0x200B, ""},  {0x200C, ""},   {0x200D, ""},    {0x2010, "-"},
    {0x2011, "-"},  {0x2012, "-"},  {0x2013, "-"}, {0x2014, "--"}, {0x2015, "--"},  {0x2018, "'"},
    {0x2019, "'"},  {0x201A, ","},  {0x201B, "'"}, {0x201C, "\""}, {0x201D, "\""},  {0x201E, "\""},
    {0x201F, "\""}, {0x2022, "*"},  {0x2024, "."}, {0x2025, ".."}, {0x2026, "..."}, {0x202F, " "},
    {0x2032, "'"},  {0x2033, "\""}, {0x2039, "<"}, {0x203A, ">"},  {0x2044, "/"},   {0x205F, " "},
    {0x2060, ""},   {0x2122, "TM"}, {0x2212, "-"}, {0xFEFF, ""},
};

const std::vector<std::string>& latinExtendedA() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> t;
        std::istringstream words(LatinExtendedA);
        for (std::string w; words >> w;)
            t.push_back(w);
        return t;
    }();
    return table;
}

// What the character becomes, or nothing when it has no fold.
std::optional<std::string> foldOf(char32_t c) {
    if (c >= 0xA0 && c <= 0xFF) {
        const char* to = Latin1[c - 0xA0];
        return to ? std::optional<std::string>(to) : std::nullopt;
    }
    if (c >= 0x100 && c <= 0x17F && latinExtendedA().size() == 0x80)
        return latinExtendedA()[c - 0x100];
    if (c >= 0x300 && c <= 0x36F) return ""; // a combining accent, as macOS spells names
    if (c >= 0xFF01 && c <= 0xFF5E)          // the full-width forms of ASCII
        return std::string(1, static_cast<char>(c - 0xFEE0));
    const auto at = std::lower_bound(std::begin(Others), std::end(Others), c,
                                     [](const Fold& f, char32_t code) { return f.from < code; });
    if (at != std::end(Others) && at->from == c) return std::string(at->to);
    return std::nullopt;
}

// The characters that show nothing, or only a gap, are named by their
// number, so that a message shows what it is about.
std::string invisibleName(char32_t c) {
    if (c == 0xA0) return "no-break space";
    if (c == 0xAD) return "soft hyphen";
    if (c == 0x202F) return "narrow no-break space";
    if ((c >= 0x2000 && c <= 0x200A) || c == 0x205F) return "space";
    if (c >= 0x200B && c <= 0x200D) return "zero-width character";
    if (c == 0x2060 || c == 0xFEFF) return "word joiner";
    if (c >= 0x300 && c <= 0x36F) return "combining accent";
    if (c < 0xA0 || c == 0x2028 || c == 0x2029) return "control character";
    return "";
}

// How a message shows the character: 'é' where it can be seen, else
// U+00A0 (no-break space).
std::string characterName(char32_t c, std::string_view utf8) {
    const std::string invisible = invisibleName(c);
    if (!invisible.empty()) return codePointName(c) + " (" + invisible + ")";
    return "'" + std::string(utf8) + "'";
}

bool shown(uint8_t c, bool tildeAllowed) {
    return (c >= 32 && c <= 122) || (tildeAllowed && c == 126);
}

} // namespace

FoldedText foldToFont(std::string_view utf8, bool tildeAllowed) {
    FoldedText out;
    int column = 0;
    for (size_t i = 0; i < utf8.size();) {
        ++column;
        char32_t c = 0;
        const size_t length = ::utf8::decode(utf8, i, c);
        const auto byte = static_cast<uint8_t>(utf8[i]);
        if (length == 0) {
            out.badColumn = column;
            out.problem = describeByte(byte) + " in column " + std::to_string(column) +
                          " is not UTF-8 (save the file as UTF-8)";
            return out;
        }
        if (length == 1) {
            if (!shown(byte, tildeAllowed)) {
                out.badColumn = column;
                out.problem = describeByte(byte) + " in column " + std::to_string(column) +
                              " is not one of the characters 32.." +
                              (tildeAllowed ? "122 and 126" : "122") + " the fonts have";
                return out;
            }
            out.text.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        const std::string_view character = utf8.substr(i, length);
        const std::optional<std::string> to = foldOf(c);
        if (!to || !std::all_of(to->begin(), to->end(), [&](char k) {
                return shown(static_cast<uint8_t>(k), tildeAllowed);
            })) {
            out.badColumn = column;
            out.problem =
                characterName(c, character) +
                (invisibleName(c).empty() ? " (" + codePointName(c) + ")" : std::string()) +
                " in column " + std::to_string(column) + " has no letter in the font";
            return out;
        }
        out.text += *to;
        const std::string name = characterName(c, character);
        if (std::none_of(out.folds.begin(), out.folds.end(),
                         [&](const FoldedText::Fold& f) { return f.character == name; }))
            out.folds.push_back({name, *to});
        i += length;
    }
    return out;
}

std::string codePointName(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

size_t characterCount(std::string_view utf8) {
    return static_cast<size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

std::string FoldedText::Fold::note() const {
    return shownAs.empty() ? character + " left out" : character + " shown as '" + shownAs + "'";
}

void reportFolds(const Sources& sources, const std::string& path, int line,
                 const std::vector<FoldedText::Fold>& folds, Report& report) {
    if (folds.empty()) return;
    if (sources.strict) {
        for (const FoldedText::Fold& f : folds)
            report.error(path, line,
                         f.character + " has no letter in the font (strict, it is not " +
                             (f.shownAs.empty() ? "left out" : "shown as '" + f.shownAs + "'") +
                             ")");
        return;
    }
    std::string notes;
    for (const FoldedText::Fold& f : folds)
        notes += (notes.empty() ? "" : "; ") + f.note();
    report.warning(path, line, notes);
}

} // namespace dataset
