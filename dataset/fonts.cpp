// The two fonts, drawn as text: a header line [c] per character, then one
// line per pixel row, '#' ink and '.' paper.
#include "dataset/folder.h"

#include <cctype>

namespace dataset {

namespace {

// Glyph g stands for code 32 + g: 'A' is code 65, so it is glyph 33, and glyph 90 is 'z'. Both
// packed fonts are laid out in this order.
constexpr int FirstCode = 32;
using data::GlyphCount; // 32..122

// The rows keep their line numbers so that the packers' later checks can still point at the line
// in the source.
struct GlyphRows {
    char code;
    std::vector<SourceLine> rows;
};

std::string glyphName(char c) {
    return std::string("glyph '") + c + "'";
}

// Splits the source into 91 glyphs of `height` rows of `width` cells. Returns
// nothing after a fault of the structure (a missing or misplaced glyph, a
// short glyph), since every row after it would be misread.
std::optional<std::vector<GlyphRows>> parseFont(const std::vector<SourceLine>& lines,
                                                const std::string& path, int width, int height,
                                                Report& report) {
    // The last glyph is the parser's only state: while it has fewer than `height` rows a line is
    // taken as a row, otherwise as a header. Faults inside a row only clear `ok`, so that the
    // others are found in the same run.
    std::vector<GlyphRows> glyphs;
    bool ok = true;
    for (const SourceLine& line : lines) {
        // Comments are dropped before anything else and may therefore stand between the rows of a
        // glyph. The header of the semicolon is "[;]" and begins with a bracket, so it is not
        // taken for one.
        if (!line.text.empty() && line.text[0] == ';') continue;
        const bool collecting =
            !glyphs.empty() && static_cast<int>(glyphs.back().rows.size()) < height;
        if (collecting) {
            // An empty line or something shaped like a header means the glyph has ended early. No
            // good row is lost to this test, as rows are 7 or 8 cells wide and a header is 3.
            if (line.text.empty() || (line.text.size() == 3 && line.text[0] == '[')) {
                report.error(path, line.number,
                             glyphName(glyphs.back().code) + " has " +
                                 std::to_string(glyphs.back().rows.size()) + " rows, need " +
                                 std::to_string(height));
                return std::nullopt;
            }
            // The row is added before it is checked, so a faulty one still counts towards `height`
            // and the next header is looked for at the right line.
            glyphs.back().rows.push_back(line);
            const std::string& row = line.text;
            if (static_cast<int>(row.size()) != width) {
                report.error(path, line.number,
                             glyphName(glyphs.back().code) + " row " +
                                 std::to_string(glyphs.back().rows.size() - 1) + " has " +
                                 std::to_string(row.size()) + " characters, need " +
                                 std::to_string(width));
                ok = false;
                continue;
            }
            for (size_t i = 0; i < row.size(); ++i) {
                if (row[i] != '#' && row[i] != '.') {
                    report.error(path, line.number,
                                 glyphName(glyphs.back().code) + " row " +
                                     std::to_string(glyphs.back().rows.size() - 1) + ": " +
                                     describeByte(static_cast<uint8_t>(row[i])) + " in column " +
                                     std::to_string(i) + "; a row holds '#' (ink) and '.' only");
                    ok = false;
                    // One fault per row is enough; a row drawn with the wrong character would
                    // otherwise give one for each cell.
                    break;
                }
            }
            continue;
        }
        if (line.text.empty()) continue;
        if (static_cast<int>(glyphs.size()) == GlyphCount) {
            report.error(path, line.number, "text after the last glyph 'z'");
            return std::nullopt;
        }
        // The next code follows from how many glyphs are complete: after 33 of them 32 + 33 = 65,
        // so "[A]" is due. A glyph left out, repeated or out of order shows up as a header other
        // than this one.
        const char due = static_cast<char>(FirstCode + glyphs.size());
        // Only the length and the outer two characters are tested, so the headers of the brackets
        // themselves, "[[]" and "[]]", pass, as does "[ ]" for the space.
        if (line.text.size() != 3 || line.text[0] != '[' || line.text[2] != ']') {
            report.error(path, line.number,
                         std::string("need the header [") + due + "] of the next glyph");
            return std::nullopt;
        }
        if (line.text[1] != due) {
            report.error(path, line.number,
                         "header " + line.text + " where [" + due +
                             "] is due; the glyphs go in code order from 32 to 122");
            return std::nullopt;
        }
        glyphs.push_back({due, {}});
    }
    if (static_cast<int>(glyphs.size()) < GlyphCount) {
        const char due = static_cast<char>(FirstCode + glyphs.size());
        report.error(path, 0,
                     "ends before " + glyphName(due) + "; need all 91 glyphs from ' ' to 'z'");
        return std::nullopt;
    }
    // Only the last glyph can still be short here, because a header is not read until the glyph
    // before it has all its rows.
    if (static_cast<int>(glyphs.back().rows.size()) < height) {
        report.error(path, 0,
                     "the last glyph 'z' has " + std::to_string(glyphs.back().rows.size()) +
                         " rows, need " + std::to_string(height));
        return std::nullopt;
    }
    // Holding back glyphs with a bad row lets the packers index every row up to its full width
    // without testing its length.
    if (!ok) return std::nullopt;
    return glyphs;
}

uint8_t rowBits(const std::string& row) {
    uint8_t bits = 0;
    // The leftmost cell is bit 7: ".##....." gives 0x40 + 0x20 = 0x60.
    for (size_t i = 0; i < 8 && i < row.size(); ++i)
        if (row[i] == '#') bits |= static_cast<uint8_t>(0x80 >> i);
    return bits;
}

bool inSet(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

} // namespace

Bytes packGlyphFont(const Sources& sources, Report& report) {
    constexpr int Height = data::GlyphHeight;
    // The font has its full size from the start, so a source that is missing or cannot be parsed
    // gives blank glyphs and not a short buffer; the report is what tells the caller.
    Bytes font(GlyphCount * Height, 0);
    const char* relative = "fonts/glyph_font.txt";
    const auto lines = readSourceLines(sources, relative, report);
    if (!lines) return font;
    const std::string path = sources.path(relative);
    const auto glyphs = parseFont(*lines, path, 8, Height, report);
    if (!glyphs) return font;

    for (size_t g = 0; g < glyphs->size(); ++g) {
        const GlyphRows& glyph = (*glyphs)[g];
        const char c = glyph.code;
        auto fault = [&](int row, const std::string& what) {
            report.error(path, glyph.rows[row].number,
                         glyphName(c) + " row " + std::to_string(row) + ": " + what);
        };
        for (int r = 0; r < Height; ++r) {
            const uint8_t bits = rowBits(glyph.rows[r].text);
            // A glyph takes 13 bytes, one per row, so row 2 of 'A' is byte 33 * 13 + 2 = 431. The
            // byte is stored before the rules are tested, and a broken rule does not take it out
            // again.
            font[g * Height + r] = bits;
            if (bits == 0) continue;
            if (c == ' ') {
                fault(r, "the space glyph must be empty");
                // One stray pixel is reported and the rest of the space is skipped, which leaves
                // its later rows zero.
                break;
            }
            // Only the first rule that matches a row is reported, so the order goes from the
            // general to the particular: ink in row 1 of 't' falls under the rule for letters and
            // digits, ink in row 2 under the one for 't'. Q, the comma and the semicolon may reach
            // row 11 but not row 12.
            if (r == 0)
                fault(r, "row 0 must be empty in every glyph; it keeps the lines apart");
            else if (r < 2 && std::isalnum(static_cast<unsigned char>(c)))
                fault(r, "ink above row 2; capitals, digits and ascenders start at row 2");
            else if (r < 3 && c == 't')
                fault(r, "ink above row 3; the stem of 't' starts at row 3");
            else if (r < 5 && inSet(c, "acegijmnopqrsuvwxyz"))
                fault(r, "ink above row 5; lower-case letters without an ascender (their "
                         "dots too) start at row 5");
            else if (r == 12 && !inSet(c, "gjpqy_"))
                fault(r, "ink in row 12; only the descenders of g j p q y and the "
                         "underscore reach it");
            else if (r == 11 && !inSet(c, "gjpqyQ,;_"))
                fault(r, "ink below the baseline (row 10); only g j p q y Q , ; and _ "
                         "reach row 11");
            // Stands apart from the chain above, as a row can break a height rule and this one
            // too.
            if ((bits & 0x80) && c != '_')
                fault(r, "ink in the leftmost column; only the underscore may use it, the "
                         "others keep a gap to their neighbour");
        }
        // Tested after the loop because an empty row 12 leaves the loop body early and would go
        // unnoticed there.
        if (c == '_' && font[g * Height + 12] != 0xFF)
            fault(12, "the underscore fills all 8 columns of row 12, so that it joins its "
                      "neighbours");
    }
    return font;
}

Bytes packCaptionFont(const Sources& sources, Report& report) {
    constexpr int Width = 7, Height = 9, Ink = 13;
    // Here each pixel takes a byte, 0 for paper or Ink, and so a glyph takes 7 * 9 = 63 bytes, row
    // after row. Column 3 in row 2 of 'A' is byte (33 * 9 + 2) * 7 + 3 = 2096.
    Bytes font(GlyphCount * Width * Height, 0);
    const char* relative = "fonts/caption_font.txt";
    const auto lines = readSourceLines(sources, relative, report);
    if (!lines) return font;
    const std::string path = sources.path(relative);
    const auto glyphs = parseFont(*lines, path, Width, Height, report);
    if (!glyphs) return font;

    for (size_t g = 0; g < glyphs->size(); ++g) {
        const GlyphRows& glyph = (*glyphs)[g];
        for (int r = 0; r < Height; ++r) {
            const std::string& row = glyph.rows[r].text;
            for (int x = 0; x < Width; ++x)
                if (row[x] == '#') font[(g * Height + r) * Width + x] = Ink;
            // Emptiness of the space is the only drawing rule for this font; shapes and margins of
            // the other glyphs are not checked. The break keeps it to one fault.
            if (glyph.code == ' ' && row.find('#') != std::string::npos) {
                report.error(path, glyph.rows[r].number,
                             "glyph ' ' row " + std::to_string(r) +
                                 ": the space glyph must be empty");
                break;
            }
        }
    }
    return font;
}

} // namespace dataset
