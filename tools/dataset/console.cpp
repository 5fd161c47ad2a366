// The console texts: UTF-8 sources with box-drawing and block characters,
// printed by DOS in code page 437, so one character becomes one byte.
#include "tools/dataset/dataset.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace dataset {

const char* const StartPrompt =
    "Enter Gravis Ultrasound Base Port, or [ENTER] for no music. [2x0h]:";

namespace {

// Code page 437 bytes of the characters the layouts are made of.
constexpr uint8_t Square = 0xFE;      // ■
constexpr uint8_t TopLeft = 0xDA;     // ┌
constexpr uint8_t TopRight = 0xBF;    // ┐
constexpr uint8_t BottomLeft = 0xC0;  // └
constexpr uint8_t BottomRight = 0xD9; // ┘
constexpr uint8_t Horizontal = 0xC4;  // ─
constexpr uint8_t Vertical = 0xB3;    // │
constexpr uint8_t BlockCharacters[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE};

std::string glyphOf(uint8_t cp437) {
    switch (cp437) {
    case Square:
        return "'■'";
    case TopLeft:
        return "'┌'";
    case TopRight:
        return "'┐'";
    case BottomLeft:
        return "'└'";
    case BottomRight:
        return "'┘'";
    case Horizontal:
        return "'─'";
    case Vertical:
        return "'│'";
    case ' ':
        return "a space";
    default:
        return describeByte(cp437);
    }
}

// Decodes one UTF-8 sequence at `i`; returns its length, 0 if malformed.
int decodeUtf8(std::string_view s, size_t i, uint32_t& codePoint) {
    const auto lead = static_cast<uint8_t>(s[i]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || i + length > s.size()) return 0;
    codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<uint8_t>(s[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

std::string codePointName(uint32_t codePoint) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", codePoint);
    return buffer;
}

bool isBlockCharacter(uint8_t c) {
    for (uint8_t b : BlockCharacters)
        if (b == c) return true;
    return false;
}

struct ConsoleLine {
    int number;
    std::string bytes; // code page 437
};

// Reads a console source and converts it line by line; a final line feed is
// no extra line. Returns nothing if the file is missing or any line fails.
std::optional<std::vector<ConsoleLine>>
readConsoleSource(const Sources& sources, std::string_view relative, Report& report) {
    const auto lines = readSourceLines(sources, relative, report);
    if (!lines) return std::nullopt;
    const std::string path = sources.path(relative);
    std::vector<ConsoleLine> out;
    bool ok = true;
    for (const SourceLine& line : *lines) {
        Cp437Result converted = toCp437(line.text);
        if (converted.badColumn > 0) {
            report.error(path, line.number,
                         "column " + std::to_string(converted.badColumn) + ": " +
                             converted.problem);
            ok = false;
            continue;
        }
        if (converted.bytes.find('$') != std::string::npos) {
            report.error(path, line.number,
                         "'$' in column " + std::to_string(converted.bytes.find('$') + 1) +
                             " would end the printed text there");
            ok = false;
        }
        out.push_back({line.number, std::move(converted.bytes)});
    }
    if (!ok) return std::nullopt;
    return out;
}

void finish(Bytes& out, const std::string& text) {
    out.assign(text.begin(), text.end());
    out.push_back('$');
}

} // namespace

Cp437Result toCp437(std::string_view utf8) {
    Cp437Result result;
    int column = 0;
    for (size_t i = 0; i < utf8.size();) {
        ++column;
        uint32_t codePoint = 0;
        const int length = decodeUtf8(utf8, i, codePoint);
        if (length == 0) {
            result.badColumn = column;
            result.problem = "not valid UTF-8";
            return result;
        }
        if (codePoint < 0x20 || codePoint == 0x7F) {
            result.badColumn = column;
            result.problem = "control character " + codePointName(codePoint);
            return result;
        }
        i += static_cast<size_t>(length);
    }

    iconv_t cd = iconv_open("CP437", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        result.badColumn = 1;
        result.problem = "this system's iconv knows no CP437";
        return result;
    }
    std::string input(utf8);
    std::string output(input.size(), '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
        const size_t at = static_cast<size_t>(in - input.data());
        int badColumn = 1;
        for (size_t i = 0; i < at; ++i)
            if ((static_cast<uint8_t>(input[i]) & 0xC0) != 0x80) ++badColumn;
        uint32_t codePoint = 0;
        const int length = decodeUtf8(input, at, codePoint);
        result.badColumn = badColumn;
        result.problem = "'" + input.substr(at, static_cast<size_t>(length)) + "' (" +
                         codePointName(codePoint) + ") has no code page 437 form";
        iconv_close(cd);
        return result;
    }
    iconv_close(cd);
    output.resize(output.size() - outLeft);
    result.bytes = std::move(output);
    return result;
}

Bytes packStartBanner(const Sources& sources, Report& report) {
    // Missing: an empty text, so that printing it shows nothing at all.
    Bytes banner(StartBannerSize, 0);
    banner[0] = '$';
    const char* relative = "console/start_banner.txt";
    const auto lines = readConsoleSource(sources, relative, report);
    if (!lines) return banner;
    const std::string path = sources.path(relative);
    if (lines->size() != 5) {
        report.error(path, 0,
                     std::to_string(lines->size()) +
                         " lines, need 5: three banner lines, an empty line and the prompt");
        return banner;
    }
    int faults = 0;
    auto fault = [&](int line, const std::string& what) {
        report.error(path, line, what);
        ++faults;
    };
    std::string text;
    for (int i = 0; i < 3; ++i) {
        const ConsoleLine& line = (*lines)[i];
        if (line.bytes.empty() || static_cast<uint8_t>(line.bytes[0]) != Square)
            fault(line.number, "a banner line begins with '■'");
        if (line.bytes.size() > 79)
            fault(line.number, "banner line has " + std::to_string(line.bytes.size()) +
                                   " characters; more than 79 wrap on the 80-column screen");
        text += line.bytes + "\r\n";
    }
    if (!(*lines)[3].bytes.empty()) fault((*lines)[3].number, "line 4 must be empty");
    text += "\r\n";
    if ((*lines)[4].bytes != StartPrompt)
        fault((*lines)[4].number,
              std::string("the prompt must read exactly \"") + StartPrompt + "\"");
    text += (*lines)[4].bytes;
    if (static_cast<int>(text.size()) + 1 != StartBannerSize) {
        const int bannerCharacters = static_cast<int>(
            (*lines)[0].bytes.size() + (*lines)[1].bytes.size() + (*lines)[2].bytes.size());
        const int due = bannerCharacters + StartBannerSize - 1 - static_cast<int>(text.size());
        fault(0, std::to_string(text.size() + 1) +
                     " bytes in code page 437 with the line ends and the '$', need " +
                     std::to_string(StartBannerSize) + " (the three banner lines hold " +
                     std::to_string(bannerCharacters) + " characters, need " + std::to_string(due) +
                     ")");
    }
    if (faults == 0) finish(banner, text);
    return banner;
}

Bytes packExitScreen(const Sources& sources, Report& report) {
    Bytes screen(ExitScreenSize, 0);
    screen[0] = '$';
    const char* relative = "console/exit_screen.txt";
    const auto lines = readConsoleSource(sources, relative, report);
    if (!lines) return screen;
    const std::string path = sources.path(relative);
    if (static_cast<int>(lines->size()) != ExitScreenLines) {
        report.error(path, 0, std::to_string(lines->size()) + " lines, need 9");
        return screen;
    }
    int faults = 0;
    for (const ConsoleLine& line : *lines)
        if (static_cast<int>(line.bytes.size()) != ExitScreenWidth) {
            report.error(path, line.number,
                         "line has " + std::to_string(line.bytes.size()) +
                             " characters, need exactly 79");
            ++faults;
        }
    if (faults > 0) return screen;

    // Columns are 1-based, as people count them on the screen.
    auto at = [&](int line, int column) {
        return static_cast<uint8_t>((*lines)[line - 1].bytes[column - 1]);
    };
    auto fault = [&](int line, int column, const std::string& what) {
        report.error(path, (*lines)[line - 1].number,
                     "column " + std::to_string(column) + ": " + what);
        ++faults;
    };
    auto expect = [&](int line, int column, uint8_t due, const std::string& role) {
        if (at(line, column) != due)
            fault(line, column,
                  glyphOf(at(line, column)) + " where " + role + " needs " + glyphOf(due));
    };
    // A box from column `first` to `last` over lines `top`..`bottom`.
    auto box = [&](int top, int bottom, int first, int last, const std::string& name) {
        const std::string role = "the " + name;
        expect(top, first, TopLeft, role);
        expect(top, last, TopRight, role);
        expect(bottom, first, BottomLeft, role);
        expect(bottom, last, BottomRight, role);
        for (int column = first + 1; column < last; ++column) {
            expect(top, column, Horizontal, role);
            expect(bottom, column, Horizontal, role);
        }
        for (int line = top + 1; line < bottom; ++line) {
            expect(line, first, Vertical, role);
            expect(line, last, Vertical, role);
        }
    };
    auto inside = [&](int line, int first, int last) {
        return (*lines)[line - 1].bytes.substr(first - 1, last - first + 1);
    };

    box(1, 3, 1, 79, "title frame");
    for (int column = 2; column <= 14; ++column)
        if (at(2, column) != ' ') {
            fault(2, column, "the title starts in column 15, after 13 spaces");
            break;
        }
    if (at(2, 15) == ' ') fault(2, 15, "the title starts here, in column 15");

    box(4, 9, 1, 39, "credits frame");
    const char* const labels[4] = {"Code:", "Gfx:", "Musix:", "GUS Player:"};
    for (int k = 0; k < 4; ++k) {
        const int line = 5 + k;
        const std::string label = labels[k];
        const std::string due = std::string(11 - label.size(), ' ') + label;
        if (inside(line, 2, 12) != due)
            fault(line, 2,
                  "need the label \"" + label +
                      "\" right-aligned so that its colon stands in column 12");
        else if (inside(line, 13, 14) != "  ")
            fault(line, 13, "two spaces follow the label");
        else if (at(line, 15) == ' ')
            fault(line, 15, "the names start in column 15, two spaces after the colon");
    }

    bool anyBlock = false;
    for (int line = 4; line <= 9; ++line) {
        if (at(line, 40) != ' ') fault(line, 40, "the face keeps a space margin in column 40");
        if (at(line, 55) != ' ') fault(line, 55, "the face keeps a space margin in column 55");
        for (int column = 41; column <= 54; ++column) {
            const uint8_t c = at(line, column);
            if (isBlockCharacter(c))
                anyBlock = true;
            else if (c != ' ')
                fault(line, column,
                      glyphOf(c) + " in the face; it is drawn with block characters "
                                   "(█ ▄ ▀ ▌ ▐ ░ ▒ ▓ ■) and spaces");
        }
    }
    if (!anyBlock) fault(4, 41, "the face in columns 40..55 is empty");

    box(4, 9, 56, 79, "address frame");
    for (int line = 5; line <= 8; ++line) {
        const std::string content = inside(line, 57, 78);
        const size_t first = content.find_first_not_of(' ');
        if (first == std::string::npos) {
            fault(line, 57, "the address frame holds four lines of text, this one is empty");
            continue;
        }
        const size_t trailing = content.size() - 1 - content.find_last_not_of(' ');
        if (first > trailing + 1 || trailing > first + 1)
            fault(line, 57,
                  "the address line is not centred in columns 57..78 (" + std::to_string(first) +
                      " spaces before it, " + std::to_string(trailing) + " after)");
    }
    if (faults > 0) return screen;

    std::string text;
    for (const ConsoleLine& line : *lines)
        text += line.bytes + "\r\n";
    text += "\r\n\r\n";
    if (static_cast<int>(text.size()) + 1 != ExitScreenSize) {
        report.error(path, 0,
                     std::to_string(text.size() + 1) + " bytes, need " +
                         std::to_string(ExitScreenSize));
        return screen;
    }
    finish(screen, text);
    return screen;
}

} // namespace dataset
