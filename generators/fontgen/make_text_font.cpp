// Build tool: turns 8x16 PSF console fonts with Unicode tables into the
// text-mode character set in code page 437 order, as a C++ source file.
// Console fonts come split by script, so the first font gives each glyph it
// has and the ones after it fill the gaps.
// usage: make_text_font OUTPUT.cpp FONT.psf[.gz]...
#include "lib/cp437.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Glyph look-alikes for the few code points a console font may lack.
const std::map<char32_t, std::vector<char32_t>> Substitutes = {
    {0x2302, {0x0394}},                 // house: a delta
    {0x2310, {0x00AC}},                 // reversed not sign
    {0x263C, {0x00A4}},                 // sun: currency sign
    {0x25D8, {0x2588}},                 // inverse bullet
    {0x25D9, {0x2588}},                 // inverse circle
    {0x21A8, {0x2195}},                 // up-down arrow with base
    {0x221F, {0x2514}},                 // right angle
    {0x25BA, {0x25B6, 0x25B8, 0x2192}}, // pointers: triangles or arrows
    {0x25C4, {0x25C0, 0x25C2, 0x2190}},
    {0x2320, {0x222B}}, // integral halves
    {0x2321, {0x222B}},
};

bool fail(const char* what) {
    std::fprintf(stderr, "make_text_font: %s\n", what);
    return false;
}

bool readAll(const char* path, std::vector<uint8_t>& data) {
    gzFile f = gzopen(path, "rb");
    if (!f) return fail("cannot open the font file");
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    gzclose(f);
    return n == 0 || fail("cannot read the font file");
}

struct Font {
    int glyphs = 0;
    int height = 0;
    int bytesPerGlyph = 0;
    const uint8_t* bitmaps = nullptr;
    std::map<char32_t, int> glyphOf;
};

// UTF-8 sequence at p (PSF2 tables) into code point; advances p.
char32_t decodeUtf8(const uint8_t*& p, const uint8_t* end) {
    char32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3F >> more;
    while (more-- && p < end)
        c = c << 6 | (*p++ & 0x3F);
    return c;
}

bool parse(const std::vector<uint8_t>& d, Font& font) {
    auto le32 = [&](size_t at) {
        return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 |
               uint32_t{d[at + 3]} << 24;
    };
    size_t tableAt;
    bool psf2;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        psf2 = false;
        font.glyphs = (d[2] & 0x01) ? 512 : 256;
        font.height = d[3];
        font.bytesPerGlyph = d[3];
        font.bitmaps = d.data() + 4;
        if (!(d[2] & 0x02)) return fail("the PSF1 font has no Unicode table");
        tableAt = 4 + size_t(font.glyphs) * font.bytesPerGlyph;
    } else if (d.size() >= 32 && le32(0) == 0x864AB572) {
        psf2 = true;
        const uint32_t header = le32(8);
        if (!(le32(12) & 1)) return fail("the PSF2 font has no Unicode table");
        font.glyphs = int(le32(16));
        font.bytesPerGlyph = int(le32(20));
        font.height = int(le32(24));
        if (le32(28) != 8) return fail("the font is not 8 pixels wide");
        font.bitmaps = d.data() + header;
        tableAt = header + size_t(font.glyphs) * font.bytesPerGlyph;
    } else {
        return fail("not a PSF font");
    }
    if (font.height != 16) return fail("the font is not 16 pixels high");
    if (tableAt > d.size()) return fail("the font file is cut short");
    const uint8_t* p = d.data() + tableAt;
    const uint8_t* end = d.data() + d.size();
    for (int g = 0; g < font.glyphs && p < end; ++g) {
        // Each glyph's entry: code points, then sequences (after a separator), then the terminator.
        bool inSequence = false;
        while (p < end) {
            char32_t c;
            if (psf2) {
                if (*p == 0xFF) {
                    ++p;
                    break;
                }
                if (*p == 0xFE) {
                    ++p;
                    inSequence = true;
                    continue;
                }
                c = decodeUtf8(p, end);
            } else {
                if (p + 1 >= end) {
                    p = end;
                    break;
                }
                c = char32_t(p[0] | p[1] << 8);
                p += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) {
                    inSequence = true;
                    continue;
                }
            }
            if (!inSequence && !font.glyphOf.count(c)) font.glyphOf[c] = g;
        }
    }
    return true;
}

// The glyph's bitmap for code point c from the first font that has it.
const uint8_t* findGlyph(const std::vector<Font>& fonts, char32_t c) {
    for (const Font& f : fonts) {
        auto it = f.glyphOf.find(c);
        if (it != f.glyphOf.end()) return f.bitmaps + size_t(it->second) * f.bytesPerGlyph;
    }
    return nullptr;
}

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_text_font OUTPUT.cpp FONT.psf[.gz]...\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> files(size_t(argc - 2));
    std::vector<Font> fonts(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        if (!readAll(argv[i + 2], files[i]) || !parse(files[i], fonts[i])) return 1;

    std::string out = "// Generated by make_text_font from";
    for (int i = 2; i < argc; ++i)
        (out += ' ') += baseName(argv[i]);
    out += "; do not edit.\n#include \"platform/text_font.h\"\n\nnamespace platform {\n\n"
           "const uint8_t TextFont[256][16] = {\n";
    int missing = 0;
    for (int b = 0; b < 256; ++b) {
        const char32_t shown = cp437::glyphOf(uint8_t(b));
        const uint8_t* glyph = nullptr;
        if (b != 0) {
            glyph = findGlyph(fonts, shown);
            auto sub = Substitutes.find(shown);
            if (!glyph && sub != Substitutes.end())
                for (char32_t alt : sub->second)
                    if ((glyph = findGlyph(fonts, alt))) break;
            if (!glyph) {
                std::fprintf(stderr, "make_text_font: no glyph for %02Xh (U+%04X), left blank\n", b,
                             unsigned(shown));
                ++missing;
            }
        }
        char line[160];
        int n = std::snprintf(line, sizeof line, "    {");
        for (int r = 0; r < 16; ++r) {
            const uint8_t bits = glyph ? glyph[r] : 0;
            n += std::snprintf(line + n, sizeof line - n, "0x%02X%s", bits, r < 15 ? "," : "");
        }
        std::snprintf(line + n, sizeof line - n, "}, // %02Xh U+%04X\n", b, unsigned(shown));
        out += line;
    }
    out += "};\n\n} // namespace platform\n";

    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_text_font: cannot write %s\n", argv[1]);
        return 1;
    }
    return missing > 8 ? 1 : 0;
}
