// Small source trees for the data-set tests: valid sources built to the
// rules, which a test then breaks in one place.
#pragma once
#include "dataset/folder.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fixtures {

// A fresh directory under the system's temporary folder, removed afterwards.
class SourceTree {
  public:
    SourceTree();
    ~SourceTree();
    SourceTree(const SourceTree&) = delete;
    SourceTree& operator=(const SourceTree&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::string path(const std::string& relative) const { return (dir_ / relative).string(); }
    void write(const std::string& relative, const std::string& content) const;
    dataset::Sources sources(bool allowMissing = false) const { return {dir_, allowMissing}; }

  private:
    std::filesystem::path dir_;
};

// A font as rows of '#' and '.', one entry per character 32..122; every
// glyph but the space carries one ink pixel in row 5, the underscore its
// full row 12.
struct FontDrawing {
    int width, height;
    std::map<char, std::vector<std::string>> glyphs;

    static FontDrawing glyphFont();   // 8x13
    static FontDrawing captionFont(); // 7x9
    std::string text() const;
    // Line of the file on which row `row` of the glyph of `c` stands.
    int lineOf(char c, int row) const { return 2 + (c - 32) * (height + 1) + row; }
};

// `lines` lines of 'a'..'z' text, `bytes` long as a stream with its 0xFF
// line ends and the 0x00, the longest line `longest` characters.
std::vector<std::string> textLines(int lines, int bytes, int longest);
std::string joinLines(const std::vector<std::string>& lines);

// Five valid texts under texts/, shaped as the sample's, and an index.txt
// that lists them in that order.
const std::vector<std::string>& textFiles();
void writeTexts(const SourceTree& tree);
// The bytes of each of those texts as a stream (with its 0xFF line ends and
// the 0x00), and the offset each starts at when they lie back to back.
int textBytes(size_t k);
uint16_t textOffset(size_t k);
// "01.png" ... "73.png".
std::string photoName(int n);
// A comment line, then one caption line for each of `photos` photos.
std::vector<std::string> captionLines(int photos = 73);
// A comment line, then the 25 rows: rows 0..4 open the five texts, rows 5,
// 11, 17 and 23 are empty, row r of the others shows photos r and r + 1.
std::vector<std::string> menuLines();
// The texts, the captions and the menu: the words of a whole report.
void writeReport(const SourceTree& tree);

// The console texts in UTF-8, valid, line by line.
std::vector<std::string> startBannerLines();
std::vector<std::string> exitScreenLines();

// An indexed PNG of bit depth 8 (or 4); `palette` entries as 8-bit RGB.
void writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
              int bitDepth = 8, int paletteSize = 16, int colourType = 3);

} // namespace fixtures
