// The report's own words: its title, the captions, the menu rows and the
// texts of the text pages. All but the title are drawn with the fonts, in
// the characters 32..122 they have; a letter they lack is folded to the
// nearest they have (dataset/letters.cpp).
#include "dataset/folder.h"
#include "lib/file_names.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

namespace dataset {

// `name` is the first text past the limit, which is why its number is MaxTexts + 1.
std::string tooManyTexts(const std::string& name) {
    return "'" + name + "' is text " + std::to_string(MaxTexts + 1) + "; a report holds at most " +
           std::to_string(MaxTexts) + " texts";
}

namespace {

// Only spaces are trimmed; a tab stays and counts as part of the text.
std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The words of a line after its first '|' split at spaces.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = s.find_first_not_of(' ', at)) != std::string::npos) {
        // For the last word find gives npos, and the minimum turns that into the end of the
        // string. Runs of spaces make no empty words.
        const size_t end = std::min(s.find(' ', at), s.size());
        out.push_back(s.substr(at, end - at));
        at = end;
    }
    return out;
}

// The '#' has to be the very first character: a line that starts with a space and then '#' is read
// as content.
bool isComment(const std::string& text) {
    return !text.empty() && text[0] == '#';
}

// A file name inside the folder's photos/ or texts/: no folders, nothing
// that would leave the folder.
bool plainFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name != "." && name != "..";
}

// "fit", "centre" (or "center"), "attention", or "X% Y%" with X and Y from 0
// to 100; nothing is the centre.
bool readFraming(const std::vector<std::string>& words, PhotoFraming& framing) {
    // `framing` is left as the caller set it, so the default of PhotoFraming applies.
    if (words.empty()) return true;
    if (words.size() == 1) {
        if (words[0] == "fit")
            framing.kind = PhotoFraming::Fit;
        else if (words[0] == "centre" || words[0] == "center")
            framing.kind = PhotoFraming::Centre;
        else if (words[0] == "attention")
            framing.kind = PhotoFraming::Attention;
        else
            return false;
        return true;
    }
    if (words.size() != 2) return false;
    double point[2];
    for (int k = 0; k < 2; ++k) {
        const std::string& w = words[static_cast<size_t>(k)];
        // The first character has to be a digit because strtod alone would also take a sign,
        // leading blanks, "inf" or "nan". With the sign ruled out, the range check below needs
        // only its upper bound.
        if (w.size() < 2 || w.back() != '%' || w[0] < '0' || w[0] > '9') return false;
        char* end = nullptr;
        point[k] = std::strtod(w.c_str(), &end);
        // The number has to end right at the percent sign, so "30x%" is refused.
        if (end != w.c_str() + w.size() - 1) return false;
        if (point[k] > 100) return false;
    }
    // The point is stored as fractions: "30% 60%" becomes 0.3 and 0.6.
    framing = {PhotoFraming::Focus, point[0] / 100, point[1] / 100};
    return true;
}

// Appends one text to `stream`: the characters of each line, 0xFF after each line and 0x00 after
// the last. The lines "Hi" and "" give 48 69 FF FF 00 in hex. A file that cannot be read or is
// empty adds nothing, not even the 0x00.
void packText(const Sources& sources, const std::string& file, Bytes& stream, Report& report) {
    const std::string relative = "texts/" + file;
    const auto lines = readSourceLines(sources, relative, report);
    if (!lines) return;
    const std::string path = sources.path(relative);
    if (lines->empty()) {
        report.error(path, 0, "the text is empty");
        return;
    }
    for (const SourceLine& line : *lines) {
        // '~' passes: the reader shows a code without a glyph as a blank cell.
        const FoldedText folded = foldToFont(line.text, true);
        // A faulty line is reported and still goes into the stream, so the faults of later lines
        // come out in the same run.
        if (folded.badColumn > 0) report.error(path, line.number, folded.problem);
        reportFolds(sources, path, line.number, folded.folds, report);
        const std::string& text = folded.text;
        // The length is measured after folding, so a letter of several bytes that folds to one
        // character counts as one.
        if (static_cast<int>(text.size()) > TextLineLimit)
            report.error(path, line.number,
                         "line has " + std::to_string(text.size()) + " characters; at most " +
                             std::to_string(TextLineLimit) + " fit the screen");
        stream.insert(stream.end(), text.begin(), text.end());
        stream.push_back(0xFF);
    }
    stream.push_back(0x00);
}

// A label, caption line or text line the font can draw.
bool inFont(const std::string& text) {
    // Bytes from 0x80 up fail whether char is signed or not: they are either below 32 or above
    // 122.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c <= 122; });
}

// Spaces at the start are kept, since they place a menu label within its row.
std::string trimmedEnd(std::string s) {
    s.erase(s.find_last_not_of(' ') == std::string::npos ? 0 : s.find_last_not_of(' ') + 1);
    return s;
}

} // namespace

std::optional<std::string> spacedFileName(const Sources& sources, std::string_view folder,
                                          const std::vector<std::string>& names, size_t at) {
    // `at` has to be a valid index. The word there is joined with up to seven words after it, and
    // the first joined name that exists is returned. The word by itself is not tried, because a
    // name without spaces is no case for this function.
    std::string name = names[at];
    for (size_t k = at + 1; k < names.size() && k < at + 8; ++k) {
        name += " " + names[k];
        // Held sources are looked for among themselves, never in the folder
        // the tool happens to run in.
        const std::string relative = std::string(folder) + "/" + name;
        if (sources.held ? sources.exists(relative)
                         : std::filesystem::is_regular_file(sources.path(relative)))
            return name;
    }
    return std::nullopt;
}

// For "IMG 0042.jpg" the message suggests IMG_0042.jpg.
std::string spacesMessage(const std::string& name) {
    std::string renamed = name;
    std::replace(renamed.begin(), renamed.end(), ' ', '_');
    return "'" + name + "': file names here may not hold spaces; rename the file (to " + renamed +
           ", say)";
}

namespace {

// What is wrong with a value that is not UTF-8 text without control codes.
std::optional<std::string> nonText(const std::string& key, const std::string& value) {
    // firstNonText gives npos when the whole value is good. Otherwise a byte below 0x80 is
    // described as the control code it is, and a higher one by its place in the value, counted
    // from 1.
    const size_t at = firstNonText(value);
    if (at == std::string::npos) return std::nullopt;
    const auto c = static_cast<uint8_t>(value[at]);
    return c < 0x80 ? describeByte(c) + " in the " + key + "; it holds no control codes"
                    : "the " + key + " is not UTF-8 text without control codes from byte " +
                          std::to_string(at + 1);
}

// A value shown in the art or on the console: UTF-8 without control codes,
// at most `limit` characters, empty only where `mayBeEmpty`.
bool checkWords(const std::string& key, const std::string& value, size_t limit, bool mayBeEmpty,
                const std::string& path, int line, Report& report) {
    // The checks stop at the first fault, so a value gets one message at most. Characters are
    // counted last, when the value is known to be UTF-8; the limit is in characters and not in
    // bytes.
    if (value.empty() && !mayBeEmpty) {
        report.error(path, line, "the " + key + " is empty");
        return false;
    }
    if (const auto fault = nonText(key, value)) {
        report.error(path, line, *fault);
        return false;
    }
    if (characterCount(value) > limit) {
        report.error(path, line,
                     "the " + key + " has " + std::to_string(characterCount(value)) +
                         " characters; at most " + std::to_string(limit) + " fit");
        return false;
    }
    return true;
}

// Takes exactly '#' and six hex digits in either case, two for each of red, green and blue:
// "#49496D" gives 73, 73 and 109.
std::optional<std::array<uint8_t, 3>> readColour(const std::string& value) {
    if (value.size() != 7 || value[0] != '#') return std::nullopt;
    std::array<uint8_t, 3> rgb{};
    for (int k = 0; k < 3; ++k) {
        int v = 0;
        for (int d = 0; d < 2; ++d) {
            // Digit d of colour k is at 1 + 2k + d, so blue (k = 2) is read from places 5 and 6,
            // the last two of the seven.
            const char c = value[static_cast<size_t>(1 + 2 * k + d)];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            v = v * 16 + digit;
        }
        rgb[static_cast<size_t>(k)] = static_cast<uint8_t>(v);
    }
    return rgb;
}

} // namespace

// Reads the title, the list of texts and the look of the report. index.txt may be missing, and so
// may any of its keys; what is not given keeps its default, and the title falls back on the
// folder's name.
Index readIndex(const Sources& sources, Report& report) {
    Index index;
    // "summer", "summer/" and "." in summer/ all give "summer".
    std::error_code ec;
    std::filesystem::path whole = std::filesystem::absolute(sources.dir, ec).lexically_normal();
    // A path that ends in a slash has an empty last part, so the name is taken from its parent. At
    // the root of the file system that is empty as well, and the fixed title below steps in.
    if (whole.filename().empty()) whole = whole.parent_path();
    index.title = whole.filename().string();
    if (index.title.empty()) index.title = "A report";
    // Titled after the folder, the folder's name is held to the title's rules.
    bool titled = false;
    // Each return of readIndex goes through here, so the folder's name is checked only when no
    // title line has replaced it.
    auto untitled = [&] {
        if (titled) return index;
        const bool tooLong = index.title.size() > TitleLimit;
        if (tooLong || firstNonText(index.title) != std::string::npos)
            report.error(sources.dir.string(), 0,
                         std::string("the folder's name is the report's title while index.txt "
                                     "gives none, and it ") +
                             (tooLong ? "is longer than " + std::to_string(TitleLimit) + " bytes"
                                      : "holds control codes or is not UTF-8") +
                             "; give index.txt a line 'title | The report's title'");
        return index;
    };
    const char* relative = "index.txt";
    // Asked first because readSourceLines would report a missing file, and this one is allowed to
    // be missing.
    if (!sources.exists(relative)) return untitled();
    const auto lines = readSourceLines(sources, relative, report);
    if (!lines) return untitled();
    const std::string path = sources.path(relative);
    Look& look = index.look;
    std::set<std::string> seen;
    for (const SourceLine& line : *lines) {
        const std::string& text = line.text;
        if (trimmed(text).empty() || isComment(text)) continue;
        const size_t bar = text.find('|');
        // Without a '|' the whole line becomes the key and the value stays empty; the test below
        // then refuses the line.
        const std::string key = trimmed(text.substr(0, bar));
        const std::string value = bar == std::string::npos ? "" : trimmed(text.substr(bar + 1));
        static const std::set<std::string> keys{"title",   "texts",  "event", "year",   "initials",
                                                "heading", "credit", "strip", "colour", "start"};
        if (bar == std::string::npos || !keys.contains(key)) {
            report.error(path, line.number,
                         "need 'KEY | value' with a KEY of title, texts, event, year, initials, "
                         "heading, credit, strip, colour or start");
            continue;
        }
        // The first line with a key counts, even if its value was faulty; later ones are reported
        // and ignored.
        if (!seen.insert(key).second) {
            report.error(path, line.number, "'" + key + "' is given twice");
            continue;
        }
        const int number = line.number;
        // Gives the value if it passes checkWords and nullopt if not, so a faulty entry leaves its
        // field of the look unset.
        auto words_ = [&](size_t limit, bool mayBeEmpty) {
            return checkWords(key, value, limit, mayBeEmpty, path, number, report)
                       ? std::optional<std::string>(value)
                       : std::nullopt;
        };
        if (key == "title") {
            if (value.empty()) report.error(path, line.number, "the title is empty");
            // The title's limit is in bytes, unlike the limits of the other words, which are in
            // characters.
            if (value.size() > TitleLimit)
                report.error(path, line.number,
                             "the title has " + std::to_string(value.size()) + " bytes; at most " +
                                 std::to_string(TitleLimit));
            // The rule the chunk reader holds a stored title to.
            if (const auto fault = nonText(key, value)) report.error(path, line.number, *fault);
            // A faulty title is stored too and counts as given; otherwise the folder's name would
            // be checked as well and could bring a second message about a title the author did
            // write.
            index.title = value;
            titled = true;
        } else if (key == "texts") {
            for (const std::string& name : words(value)) {
                if (!plainFileName(name))
                    report.error(path, line.number, "'" + name + "' is not a file name in texts/");
                else if (std::find(index.texts.begin(), index.texts.end(), name) !=
                         index.texts.end())
                    report.error(path, line.number, "'" + name + "' is named twice");
                else {
                    // The two lists grow together, so textLines holds the line that names the text
                    // at the same index.
                    index.texts.push_back(name);
                    index.textLines.push_back(line.number);
                    // The test is for equality, so the message comes once, at the first text too
                    // many, and not for those after it.
                    if (index.texts.size() == MaxTexts + 1)
                        report.error(path, line.number, tooManyTexts(name));
                }
            }
        } else if (key == "event") {
            look.event = words_(MaxEventLength, false);
        } else if (key == "year") {
            look.year = words_(MaxYearLength, true);
        } else if (key == "initials") {
            look.initials = words_(MaxInitials, false);
            // checkWords lets spaces through, so they are looked for here, and initials that hold
            // one are dropped again.
            if (look.initials && look.initials->find(' ') != std::string::npos) {
                report.error(path, line.number, "the initials are 1 to 3 letters without spaces");
                look.initials.reset();
            }
        } else if (key == "heading") {
            look.heading = words_(MaxHeadingLength, false);
        } else if (key == "credit") {
            look.credit = words_(MaxCreditLength, true);
        } else if (key == "strip") {
            look.strip = words(value);
            look.stripLine = line.number;
            // The strip is used whole or not at all: any other number of names, or one that is no
            // plain file name, clears the list.
            if (look.strip.size() != 3 ||
                !std::all_of(look.strip.begin(), look.strip.end(), plainFileName)) {
                report.error(path, line.number, "'strip' names three photos in photos/");
                look.strip.clear();
            }
        } else if (key == "colour") {
            look.colour = readColour(value);
            if (!look.colour)
                report.error(path, line.number,
                             "the colour is written #RRGGBB, as #49496D, not '" + value + "'");
        } else if (key == "start") {
            // At most two digits are let through, so std::stoi cannot throw on them; anything else
            // becomes row 0, which the range check refuses.
            const bool digits = !value.empty() && value.size() <= 2 &&
                                std::all_of(value.begin(), value.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
            const int row = digits ? std::stoi(value) : 0;
            if (row < 1 || row > MenuRows)
                report.error(path, line.number,
                             "'start' is a menu row from 1 to 25, not '" + value + "'");
            else
                look.start = row - 1;
        }
    }
    return untitled();
}

// Fills a table with two lines for each photo, padded with spaces, and collects the photos' names,
// line numbers and framings in lists that run in parallel. When captions.txt cannot be read, the
// lists are empty and the table is blank but of full size, so code that relies on its size still
// works.
Captions packCaptions(const Sources& sources, Report& report) {
    constexpr int EntrySize = 2 * CaptionLineLength;
    Captions captions{Bytes(CaptionTableSize, ' '), {}, {}, {}};
    const char* relative = "captions.txt";
    const auto lines = readSourceLines(sources, relative, report);
    if (!lines) return captions;
    const std::string path = sources.path(relative);

    for (const SourceLine& line : *lines) {
        const std::string& text = line.text;
        if (trimmed(text).empty() || isComment(text)) continue;
        const size_t bar1 = text.find('|');
        const size_t bar2 = bar1 == std::string::npos ? bar1 : text.find('|', bar1 + 1);
        // Exactly two bars are needed, so a caption itself cannot hold a '|'.
        if (bar2 == std::string::npos || text.find('|', bar2 + 1) != std::string::npos) {
            report.error(path, line.number, "need 'FILE | first line | second line'");
            continue;
        }
        // The first word before the bar is the file name and the words after it are the framing.
        const std::vector<std::string> head = words(text.substr(0, bar1));
        const std::string name = head.empty() ? "" : head[0];
        PhotoFraming framing;
        // When there is nothing before the first bar, the framing is empty and passes;
        // plainFileName then refuses the empty name. The test in the iterator keeps it from going
        // past the end in that case. When the framing fails there are at least two words, so
        // spacedFileName has a first word to start from.
        if (!readFraming(
                std::vector<std::string>(head.begin() + (head.empty() ? 0 : 1), head.end()),
                framing)) {
            // "IMG 0042.jpg | ..." is a name with a space, not a framing word.
            if (const auto spaced = spacedFileName(sources, "photos", head, 0))
                report.error(path, line.number, spacesMessage(*spaced));
            else
                report.error(path, line.number,
                             "after the file name comes 'fit', 'centre', 'attention' or a focus "
                             "point such as '30% 60%'");
            continue;
        }
        if (!plainFileName(name)) {
            report.error(path, line.number,
                         "'" + name + "' is not the name of a picture in photos/");
            continue;
        }
        // Names are compared as resolveMenu compares them, so a name in the menu cannot match two
        // photos.
        if (std::any_of(captions.photos.begin(), captions.photos.end(),
                        [&](const std::string& photo) { return filenames::same(photo, name); })) {
            report.error(path, line.number, name + " has a caption already");
            continue;
        }
        // The entry counts from 0 and gives the photo's place in the table. Lines that were
        // refused above take up no entry, so the photos' numbers have no gaps.
        const int entry = static_cast<int>(captions.photos.size());
        captions.photos.push_back(name);
        captions.lines.push_back(line.number);
        captions.framings.push_back(framing);
        // Photos past the limit stay in the lists, so that later lines and the menu can still find
        // their names, but they must not reach the table, which has no room for them. Only the
        // first one is reported.
        if (entry >= MaxPhotos) {
            if (entry == MaxPhotos)
                report.error(path, line.number,
                             "a 74th photo; a report holds at most " + std::to_string(MaxPhotos));
            continue;
        }
        // Either line may be empty, or both: the strip then shows only its
        // backdrop there.
        const std::string parts[2] = {trimmed(text.substr(bar1 + 1, bar2 - bar1 - 1)),
                                      trimmed(text.substr(bar2 + 1))};
        // Collects the folds of both lines, with each character once, so that a letter used in
        // both is reported a single time.
        std::vector<FoldedText::Fold> folds;
        for (int k = 0; k < 2; ++k) {
            const std::string which = k == 0 ? "first" : "second";
            const FoldedText folded = foldToFont(parts[k]);
            if (folded.badColumn > 0) {
                report.error(path, line.number, "the " + which + " line: " + folded.problem);
                // Goes on with the other line of the same caption; the faulty one stays blank in
                // the table.
                continue;
            }
            for (const FoldedText::Fold& f : folded.folds)
                if (std::none_of(folds.begin(), folds.end(), [&](const FoldedText::Fold& seen) {
                        return seen.character == f.character;
                    }))
                    folds.push_back(f);
            // A no-break space at an end folds to a space, trimmed like any.
            const std::string part = trimmed(folded.text);
            if (static_cast<int>(part.size()) > CaptionLineLength) {
                report.error(path, line.number,
                             "the " + which + " line has " + std::to_string(part.size()) +
                                 " characters" + (folded.folds.empty() ? "" : " as shown") +
                                 "; a caption line holds at most 38");
                continue;
            }
            // Centres the line: 5 characters in 38 get (38 - 5) / 2 = 16 spaces before them and 17
            // after. The odd space falls on the right.
            const size_t lead = (CaptionLineLength - part.size()) / 2;
            // The table starts out as spaces, so only the letters are copied. With lines of 38, an
            // entry takes 76 bytes, and the second line of entry 2 begins at 2 * 76 + 38 = 190,
            // plus the lead.
            std::copy(part.begin(), part.end(),
                      captions.table.begin() + entry * EntrySize + k * CaptionLineLength + lead);
        }
        reportFolds(sources, path, line.number, folds, report);
    }
    // An unreadable file has returned earlier, so this does not add a second message to that one.
    if (captions.photos.empty()) report.error(path, 0, "no captions: a report needs a photo");
    return captions;
}

// Gives back exactly MenuRows rows whatever the file holds, also when it cannot be read. A row's
// place is its place among the lines that are not comments, so a blank line moves the rows below
// it down.
std::vector<MenuLine> readMenu(const Sources& sources, Report& report) {
    std::vector<MenuLine> rows;
    const char* relative = "menu.txt";
    const auto lines = readSourceLines(sources, relative, report);
    if (lines) {
        const std::string path = sources.path(relative);
        for (const SourceLine& line : *lines) {
            const std::string& text = line.text;
            // Comments are dropped before the rows are counted, so they are allowed after the last
            // row as well.
            if (isComment(text)) continue;
            if (static_cast<int>(rows.size()) == MenuRows) {
                // Blank lines at the end of the file do no harm; other lines past the last row are
                // each reported and left out.
                if (!trimmed(text).empty())
                    report.error(path, line.number,
                                 "a 26th row; the menu has 25 (every line but a comment is "
                                 "a row, an empty one too)");
                continue;
            }
            MenuLine row;
            row.line = line.number;
            const size_t bar = text.find('|');
            const int number = static_cast<int>(rows.size());
            const FoldedText folded = foldToFont(trimmedEnd(text.substr(0, bar)));
            // A label the font cannot draw stays as it was, and so out of the table.
            row.label = trimmedEnd(folded.badColumn > 0 ? text.substr(0, bar) : folded.text);
            if (folded.badColumn > 0)
                report.error(path, line.number, folded.problem);
            else if (static_cast<int>(row.label.size()) > MenuColumns)
                report.error(path, line.number,
                             "row " + std::to_string(number) + " has " +
                                 std::to_string(row.label.size()) + " characters" +
                                 (folded.folds.empty() ? "" : " as shown") +
                                 "; a menu row holds at most 41");
            reportFolds(sources, path, line.number, folded.folds, report);
            // A row without a '|' has no action and keeps the default kind, so a label alone is a
            // valid row.
            const std::vector<std::string> action =
                words(bar == std::string::npos ? "" : text.substr(bar + 1));
            if (!action.empty() && action[0] == "photos") {
                row.kind = RowKind::SlideShow;
                row.names.assign(action.begin() + 1, action.end());
                if (row.names.empty())
                    report.error(path, line.number, "a slide show needs at least one photo");
            } else if (!action.empty() && action[0] == "text") {
                row.kind = RowKind::Text;
                row.names.assign(action.begin() + 1, action.end());
                // Several words after 'text' may be one file name with spaces in it. If such a
                // file exists, the message says so, and the joined name is kept so that the row
                // still names one text.
                if (const auto spaced = row.names.size() > 1
                                            ? spacedFileName(sources, "texts", row.names, 0)
                                            : std::nullopt) {
                    report.error(path, line.number, spacesMessage(*spaced));
                    row.names = {*spaced};
                } else if (row.names.size() != 1) {
                    report.error(path, line.number, "'text' names one file in texts/");
                }
            } else if (!action.empty()) {
                report.error(path, line.number,
                             "after the '|' comes 'photos FILE FILE ...' or 'text FILE', not '" +
                                 action[0] + "'");
            }
            for (const std::string& name : row.names)
                if (!plainFileName(name))
                    report.error(path, line.number, "'" + name + "' is not a file name");
            // Names that are not plain have been reported above. They are taken out because the
            // names left are later joined to folder paths and looked up among the photos and
            // texts.
            std::erase_if(row.names, [](const std::string& name) { return !plainFileName(name); });
            rows.push_back(std::move(row));
        }
    }
    // Fills a short menu up with empty rows, so that callers can index any row below MenuRows.
    rows.resize(MenuRows);
    return rows;
}

// Lays the labels out one after another, MenuColumns bytes a row, with spaces behind a short label
// and in rows without one.
Bytes packMenuLabels(const std::vector<MenuLine>& rows) {
    Bytes table(MenuRows * MenuColumns, ' ');
    for (int row = 0; row < MenuRows && row < static_cast<int>(rows.size()); ++row) {
        const std::string& label = rows[static_cast<size_t>(row)].label;
        if (!inFont(label)) continue; // reported already
        // A label that is too long was reported by readMenu but keeps its length, so the copy is
        // cut here; otherwise it would run into the next row.
        std::copy_n(label.begin(), std::min<size_t>(label.size(), MenuColumns),
                    table.begin() + row * MenuColumns);
    }
    return table;
}

std::vector<Bytes> packTextPages(const Sources& sources, const std::vector<std::string>& files,
                                 Report& report) {
    std::vector<Bytes> texts;
    size_t total = 0;
    // Each file gets an entry in the order of `files`, an empty one if it could not be read, so
    // that the result can be matched with the names by index.
    for (const std::string& file : files) {
        Bytes text;
        packText(sources, file, text, report);
        total += text.size();
        texts.push_back(std::move(text));
    }
    // Checked once over the sum, since the texts share one room and no single file is to blame;
    // the message therefore names the folder. The total also holds the end byte of each text: the
    // lines "Hi" and "" come to 5 bytes.
    if (total > static_cast<size_t>(TextRoom))
        report.error(sources.path("texts"), 0,
                     "the texts take " + std::to_string(total) +
                         " bytes (a byte a character and one more a line); together they have "
                         "room for " +
                         std::to_string(TextRoom));
    return texts;
}

} // namespace dataset
