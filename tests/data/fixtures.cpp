#include "fixtures.h"

#include <fstream>
#include <png.h>
#include <stdexcept>
#include <unistd.h>

namespace fixtures {

namespace fs = std::filesystem;

SourceTree::SourceTree() {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("vellorum_dataset_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

SourceTree::~SourceTree() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

void SourceTree::write(const std::string& relative, const std::string& content) const {
    const fs::path file = dir_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

namespace {

FontDrawing blankFont(int width, int height) {
    FontDrawing font{width, height, {}};
    for (int c = 32; c <= 122; ++c) {
        std::vector<std::string> rows(height, std::string(width, '.'));
        if (c != ' ') rows[5][3] = '#';
        font.glyphs[static_cast<char>(c)] = rows;
    }
    return font;
}

} // namespace

FontDrawing FontDrawing::glyphFont() {
    FontDrawing font = blankFont(8, 13);
    font.glyphs['_'][5] = "........";
    font.glyphs['_'][12] = "########";
    return font;
}

FontDrawing FontDrawing::captionFont() {
    return blankFont(7, 9);
}

std::string FontDrawing::text() const {
    std::string out;
    for (const auto& [c, rows] : glyphs) {
        out += std::string("[") + c + "]\n";
        for (const std::string& row : rows)
            out += row + "\n";
    }
    return out;
}

std::vector<std::string> textLines(int lines, int bytes, int longest) {
    int characters = bytes - 1 - lines - longest;
    std::vector<std::string> out{std::string(static_cast<size_t>(longest), 'a')};
    for (int i = 1; i < lines; ++i) {
        const int length = characters / (lines - i);
        characters -= length;
        out.push_back(std::string(static_cast<size_t>(length), static_cast<char>('b' + i % 20)));
    }
    return out;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

void writeTexts(const SourceTree& tree) {
    for (const dataset::TextPageLayout& layout : dataset::TextPageLayouts) {
        std::vector<std::string> lines = textLines(layout.lines, layout.bytes, layout.longestLine);
        if (layout.holdsTilde) lines[1][0] = '~';
        tree.write(std::string("texts/") + layout.file, joinLines(lines));
    }
}

std::vector<std::string> captionLines() {
    std::vector<std::string> lines{"# photo | first line | second line"};
    for (int n = 1; n <= dataset::CaptionCount; ++n)
        lines.push_back(std::to_string(n) + " | Photo " + std::to_string(n) + " | " +
                        (n % 2 ? "at the party" : ""));
    return lines;
}

std::string menuLabels() {
    std::string out;
    for (const char* row : dataset::MenuLabelRows)
        out += std::string(row) + "\n";
    return out;
}

std::vector<std::string> startBannerLines() {
    return {"■ " + std::string(44, 'x'), "■ " + std::string(44, 'y'), "■ " + std::string(45, 'z'),
            "", dataset::StartPrompt};
}

namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string padded(const std::string& s, size_t width) {
    return s + std::string(width - s.size(), ' ');
}

std::string centred(const std::string& s, size_t width) {
    const size_t lead = (width - s.size()) / 2;
    return std::string(lead, ' ') + s + std::string(width - s.size() - lead, ' ');
}

} // namespace

std::vector<std::string> exitScreenLines() {
    // Fourteen columns of blocks and spaces between one-space margins.
    const char* const face[6] = {"   ▄▄████▄▄", "  ██▀██▀██", "  ██▄██▄██",
                                 "  ███▀▀▀███", "   ▀████▀",  "    ▀▀▀▀"};
    std::vector<std::string> faces;
    for (const char* f : face) {
        std::string line = f;
        int columns = 0;
        for (const char c : line)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
        faces.push_back(" " + line + std::string(static_cast<size_t>(14 - columns), ' ') + " ");
    }
    const char* labels[4] = {"      Code:", "       Gfx:", "     Musix:", "GUS Player:"};
    const char* names[4] = {"Someone", "Another One", "A Musician", "A Player Writer"};
    const char* address[4] = {"The Makers", "c/o Someone", "Box 12", "12345 Sometown"};

    std::vector<std::string> lines;
    lines.push_back("┌" + repeat("─", 77) + "┐");
    lines.push_back("│" + std::string(13, ' ') + padded("The Makers present THE EVENT 1995", 64) +
                    "│");
    lines.push_back("└" + repeat("─", 77) + "┘");
    lines.push_back("┌" + repeat("─", 37) + "┐" + faces[0] + "┌" + repeat("─", 22) + "┐");
    for (int k = 0; k < 4; ++k)
        lines.push_back("│" + std::string(labels[k]) + "  " + padded(names[k], 24) + "│" +
                        faces[1 + k] + "│" + centred(address[k], 22) + "│");
    lines.push_back("└" + repeat("─", 37) + "┘" + faces[5] + "└" + repeat("─", 22) + "┘");
    return lines;
}

void writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
              int bitDepth, int paletteSize, int colourType) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours(static_cast<size_t>(paletteSize));
    for (int i = 0; i < paletteSize; ++i)
        colours[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(i * 16),
                      static_cast<png_byte>(i * 16)};
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, colours.data(), paletteSize);
    png_write_info(png, info);
    const int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::vector<uint8_t> row(static_cast<size_t>(width * channels), 0);
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width; ++x) {
            const uint8_t c = pixels[static_cast<size_t>(y) * width + x];
            if (channels == 3)
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = c;
            else if (bitDepth == 4)
                row[x / 2] |= static_cast<uint8_t>(x % 2 ? c : c << 4);
            else
                row[x] = c;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

} // namespace fixtures
