#include "fixtures.h"

#include "lib/png_io.h"

#include <algorithm>
#include <fstream>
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

const std::vector<std::string>& textFiles() {
    static const std::vector<std::string> files{"results.txt", "greetings.txt", "about.txt",
                                                "credits.txt", "report.txt"};
    return files;
}

namespace {
// Lines, stream bytes and longest line of each text, shaped as the sample's
// texts are, so that they lie where its do.
constexpr int TextShapes[5][3] = {
    {23, 976, 74}, {54, 2011, 77}, {45, 1899, 79}, {24, 817, 56}, {97, 6080, 77}};
} // namespace

int textBytes(size_t k) {
    return TextShapes[k][1];
}

uint16_t textOffset(size_t k) {
    int offset = 0;
    for (size_t i = 0; i < k; ++i)
        offset += textBytes(i);
    return static_cast<uint16_t>(offset);
}

void writeTexts(const SourceTree& tree) {
    std::string index = "title | A Test Report\ntexts |";
    for (size_t k = 0; k < textFiles().size(); ++k) {
        const int* shape = TextShapes[k];
        const auto lines = textLines(shape[0], shape[1], shape[2]);
        tree.write("texts/" + textFiles()[k], joinLines(lines));
        index += " " + textFiles()[k];
    }
    tree.write("index.txt", index + "\n");
}

std::string photoName(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n) + ".png";
}

std::vector<std::string> captionLines(int photos) {
    std::vector<std::string> lines{"# file | first line | second line"};
    for (int n = 1; n <= photos; ++n)
        lines.push_back(photoName(n) + " | Photo " + std::to_string(n) + " | " +
                        (n % 2 ? "at the party" : ""));
    return lines;
}

std::vector<std::string> menuLines() {
    std::vector<std::string> lines{"# label | what Enter opens"};
    for (int row = 0; row < dataset::MenuRows; ++row) {
        if (row % 6 == 5) {
            lines.push_back("");
            continue;
        }
        std::string line = "   Row " + std::to_string(row);
        if (row < 5)
            line += " | text " + textFiles()[static_cast<size_t>(row)];
        else
            line += " | photos " + photoName(row) + " " + photoName(row + 1);
        lines.push_back(line);
    }
    return lines;
}

void writeReport(const SourceTree& tree) {
    writeTexts(tree);
    tree.write("captions.txt", joinLines(captionLines()));
    tree.write("menu.txt", joinLines(menuLines()));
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
    pngio::Bytes png;
    std::string error;
    if (colourType == 2) {
        pngio::RgbImage image{width, height, {}};
        for (const uint8_t c : pixels)
            image.rgb.insert(image.rgb.end(), {c, c, c});
        if (!pngio::encodeRgb(image, png, error)) throw std::runtime_error(error);
    } else {
        // The writer takes the smallest depth the palette allows: more than
        // 16 entries make it 8 bits.
        const int entries = bitDepth == 8 ? std::max(paletteSize, 17) : paletteSize;
        pngio::IndexedImage image{width, height, pixels, {}};
        for (int i = 0; i < entries; ++i) {
            const auto grey = static_cast<uint8_t>(i < paletteSize ? i * 16 : 0);
            image.palette.push_back({grey, grey, grey});
        }
        if (!pngio::encodeIndexed(image, png, error)) throw std::runtime_error(error);
    }
    if (!pngio::writeFile(path, png, error)) throw std::runtime_error(error);
}

} // namespace fixtures
