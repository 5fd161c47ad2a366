// The texts of the text pages, the captions and the menu labels: plain
// characters 32..122, one source line per line.
#include "tools/dataset/dataset.h"

#include <algorithm>

namespace dataset {

const TextPageLayout TextPageLayouts[5] = {
    {"results.txt", 0, 976, 23, 74, false},    {"greetings.txt", 976, 2011, 54, 77, false},
    {"about.txt", 2987, 1899, 45, 79, true},   {"credits.txt", 4886, 817, 24, 56, false},
    {"report.txt", 5703, 6080, 97, 77, false},
};

const char* const MenuLabelRows[MenuRows] = {
    "          VORN / QUARTINE 1995",
    "        Demo  Competition Winners",
    "        Music Competition Winners",
    "        Intro Competition Winners",
    "       Graphics Competition Winners",
    "",
    "Texts:    Credits",
    "Texts:    VORN Results",
    "Texts:    General Blather",
    "Texts:    Greets and Thanks",
    "Texts:    About This Video-Vellorum",
    "",
    "Pictures:    Doom Arcade",
    "Pictures:    Amiga Shots",
    "Pictures:    Jurassic Dump",
    "Pictures:    Faces of Vorn",
    "Pictures:    Work-Stations",
    "Pictures:    Unknown People",
    "Pictures:    Chalk-Board Art",
    "Pictures:    Miscellaneous Pictures",
    "",
    "Classrooms:    RIZU",
    "Classrooms:    Zezurevuzaz",
    "Classrooms:    Zidevaz / Ridodivez",
    "Classrooms:    Marble Orchard Workshop",
};

namespace {

constexpr int TildeCode = 126;

bool plainCharacter(uint8_t c) {
    return c >= 32 && c <= 122;
}

// The first character of `text` outside 32..122 (code 126 passes when
// `tildeAllowed`), or npos.
size_t firstForeign(const std::string& text, bool tildeAllowed = false) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (!plainCharacter(c) && !(tildeAllowed && c == TildeCode)) return i;
    }
    return std::string::npos;
}

std::string foreignMessage(const std::string& text, size_t at) {
    return describeByte(static_cast<uint8_t>(text[at])) + " in column " + std::to_string(at + 1) +
           " is not one of the characters 32..122 the fonts have";
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Packs one text into its slot: its lines, each closed by 0xFF, and a 0x00.
void packTextPage(const Sources& sources, const TextPageLayout& layout, Bytes& block,
                  Report& report) {
    const std::string relative = std::string("texts/") + layout.file;
    const auto lines = readSourceLines(sources, relative, report);
    if (!lines) return;
    const std::string path = sources.path(relative);

    Bytes stream;
    int longest = 0, longestLine = 0, tildes = 0;
    for (const SourceLine& line : *lines) {
        const std::string& text = line.text;
        if (const size_t at = firstForeign(text, layout.holdsTilde); at != std::string::npos)
            report.error(path, line.number, foreignMessage(text, at));
        for (const char c : text) {
            if (static_cast<uint8_t>(c) != TildeCode || !layout.holdsTilde) continue;
            if (++tildes == 2)
                report.error(path, line.number,
                             "a second '~'; the about text holds exactly one (it shows as a "
                             "blank cell)");
        }
        if (static_cast<int>(text.size()) > TextLineLimit)
            report.error(path, line.number,
                         "line has " + std::to_string(text.size()) + " characters; at most " +
                             std::to_string(TextLineLimit) + " fit the screen");
        if (static_cast<int>(text.size()) > longest) {
            longest = static_cast<int>(text.size());
            longestLine = line.number;
        }
        stream.insert(stream.end(), text.begin(), text.end());
        stream.push_back(0xFF);
    }
    stream.push_back(0x00);

    if (layout.holdsTilde && tildes == 0)
        report.error(path, 0, "no '~' (code 126); the about text holds exactly one");
    if (static_cast<int>(stream.size()) != layout.bytes)
        report.error(path, 0,
                     std::to_string(stream.size()) + " bytes with the end marker, need " +
                         std::to_string(layout.bytes));
    if (static_cast<int>(lines->size()) != layout.lines)
        report.error(path, 0,
                     std::to_string(lines->size()) + " lines, need " +
                         std::to_string(layout.lines));
    if (longest != layout.longestLine)
        report.error(path, 0,
                     "longest line has " + std::to_string(longest) + " characters" +
                         (longest > 0 ? " (line " + std::to_string(longestLine) + ")" : "") +
                         ", need " + std::to_string(layout.longestLine));

    // Whatever the faults, the text stays inside its own slot.
    const size_t room = static_cast<size_t>(layout.bytes);
    std::copy_n(stream.begin(), std::min(room, stream.size()), block.begin() + layout.offset);
}

} // namespace

Bytes packTextPages(const Sources& sources, Report& report) {
    Bytes block(TextPageBlockSize, 0);
    for (const TextPageLayout& layout : TextPageLayouts)
        packTextPage(sources, layout, block, report);
    return block;
}

Bytes packCaptionTable(const Sources& sources, Report& report) {
    constexpr int EntrySize = 2 * CaptionLineLength;
    Bytes table(CaptionCount * EntrySize, ' ');
    const char* relative = "captions.txt";
    const auto lines = readSourceLines(sources, relative, report);
    if (!lines) return Bytes(table.size(), 0);
    const std::string path = sources.path(relative);

    int entries = 0;
    for (const SourceLine& line : *lines) {
        const std::string& text = line.text;
        if (trimmed(text).empty() || text[0] == '#') continue;
        const size_t bar1 = text.find('|');
        const size_t bar2 = bar1 == std::string::npos ? bar1 : text.find('|', bar1 + 1);
        if (bar2 == std::string::npos || text.find('|', bar2 + 1) != std::string::npos) {
            report.error(path, line.number, "need 'NN | first line | second line'");
            ++entries; // so that the numbers after it are still checked
            continue;
        }
        const std::string number = trimmed(text.substr(0, bar1));
        const int due = entries + 1;
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
            number.size() > 2 || std::stoi(number) != due) {
            report.error(path, line.number,
                         "caption number '" + number + "' where " + std::to_string(due) +
                             " is due; the captions go in photo order from 1 to 73");
            return table;
        }
        if (due > CaptionCount) {
            report.error(path, line.number, "more than 73 captions");
            return table;
        }
        const std::string parts[2] = {trimmed(text.substr(bar1 + 1, bar2 - bar1 - 1)),
                                      trimmed(text.substr(bar2 + 1))};
        if (parts[0].empty())
            report.error(path, line.number, "the first line of a caption must not be empty");
        for (int k = 0; k < 2; ++k) {
            const std::string& part = parts[k];
            const std::string which = k == 0 ? "first" : "second";
            if (static_cast<int>(part.size()) > CaptionLineLength) {
                report.error(path, line.number,
                             "the " + which + " line has " + std::to_string(part.size()) +
                                 " characters; a caption line holds at most 38");
                continue;
            }
            if (const size_t at = firstForeign(part); at != std::string::npos) {
                report.error(path, line.number,
                             "the " + which +
                                 " line: " + describeByte(static_cast<uint8_t>(part[at])) +
                                 " is not one of the characters 32..122 the font has");
                continue;
            }
            const size_t lead = (CaptionLineLength - part.size()) / 2;
            std::copy(part.begin(), part.end(),
                      table.begin() + entries * EntrySize + k * CaptionLineLength + lead);
        }
        ++entries;
    }
    if (entries != CaptionCount)
        report.error(path, 0, std::to_string(entries) + " captions, need 73, one for each photo");
    return table;
}

Bytes packMenuLabels(const Sources& sources, Report& report) {
    Bytes table(MenuRows * MenuColumns, ' ');
    const char* relative = "menu_labels.txt";
    const auto lines = readSourceLines(sources, relative, report);
    if (!lines) return Bytes(table.size(), 0);
    const std::string path = sources.path(relative);
    if (static_cast<int>(lines->size()) != MenuRows) {
        report.error(path, 0,
                     std::to_string(lines->size()) + " lines, need 25, one for each menu row");
        return table;
    }
    for (int row = 0; row < MenuRows; ++row) {
        const SourceLine& line = (*lines)[row];
        std::string text = line.text;
        if (const size_t at = firstForeign(text); at != std::string::npos) {
            report.error(path, line.number, foreignMessage(text, at));
            continue;
        }
        if (static_cast<int>(text.size()) > MenuColumns) {
            report.error(path, line.number,
                         "row " + std::to_string(row) + " has " + std::to_string(text.size()) +
                             " characters; a menu row holds at most 41");
            continue;
        }
        text.erase(
            text.find_last_not_of(' ') == std::string::npos ? 0 : text.find_last_not_of(' ') + 1);
        if (text != MenuLabelRows[row]) {
            report.error(path, line.number,
                         "row " + std::to_string(row) + " reads \"" + text +
                             "\"; the menu's fixed text is \"" + MenuLabelRows[row] + "\"");
            continue;
        }
        std::copy(text.begin(), text.end(), table.begin() + row * MenuColumns);
    }
    return table;
}

} // namespace dataset
