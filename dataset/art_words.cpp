// The drawer's words: what the index leaves out, taken from the title; the
// two console screens; and drawing a folder's missing pieces.
#include "dataset/art.h"

#include "lib/cp437.h"
#include "lib/utf8.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace dataset::art {

namespace {

// GLib's case mapping needs valid UTF-8, so broken text comes back unchanged.
std::string capitals(const std::string& text) {
    if (text.empty() || !g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr))
        return text;
    gchar* upper = g_utf8_strup(text.c_str(), static_cast<gssize>(text.size()));
    std::string out(upper);
    g_free(upper);
    return out;
}

// The first `count` characters.
std::string firstCharacters(const std::string& text, size_t count) {
    // Counts only bytes that begin a character, so a multi-byte one is never cut in half. For one
    // character of "Été" the loop passes the two bytes of "É" and stops at "t". Text shorter than
    // `count` is returned whole.
    size_t at = 0;
    for (size_t n = 0; at < text.size(); ++at)
        if ((static_cast<uint8_t>(text[at]) & 0xC0) != 0x80 && n++ == count) break;
    return text.substr(0, at);
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// The last run of exactly four digits, as a year.
std::string yearOf(const std::string& title) {
    // Runs are measured whole, so "12345" or a date such as "20190412" gives no year, while
    // "2019-2021" gives 2021.
    std::string year;
    for (size_t i = 0; i < title.size();) {
        if (!digit(title[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < title.size() && digit(title[end]))
            ++end;
        if (end - i == 4) year = title.substr(i, 4);
        i = end;
    }
    return year;
}

// The title's words without the year, split at spaces and ASCII marks.
std::vector<std::string> wordsOf(const std::string& title, const std::string& year) {
    // Only a word that equals the year is dropped: "Rome & Siena 2019" gives Rome and Siena, but
    // "Oslo2019" stays as it is. Bytes from 0x80 up count as letters, which keeps accented
    // characters whole.
    std::vector<std::string> words;
    std::string word;
    auto finish = [&] {
        if (!word.empty() && word != year) words.push_back(word);
        word.clear();
    };
    for (const char c : title) {
        // isalnum must not be given a negative char, hence the cast.
        const auto b = static_cast<uint8_t>(c);
        const bool part = b >= 0x80 || std::isalnum(b) || c == '\'';
        if (part)
            word += c;
        else
            finish();
    }
    // The last word has no separator after it to end it.
    finish();
    return words;
}

// The word must not be empty, which wordsOf() sees to. Any word starting with a non-ASCII
// character passes, as its case is not looked up.
bool startsInCapital(const std::string& word) {
    const auto b = static_cast<uint8_t>(word[0]);
    return (b >= 'A' && b <= 'Z') || b >= 0x80;
}

} // namespace

// What the index gives is used as it stands; the rest comes from the title. "Summer in Lisbon
// 2023" gives the year 2023, the event SUMMER (the whole is 16 characters, and the first of two
// equally long words wins), the initials SL and the credit "a photo report, 2023".
Words wordsFor(const std::string& title, const Look& look) {
    Words w;
    w.title = title;
    const std::string year = yearOf(title);
    w.year = look.year.value_or(year);
    // It is the title's own year that is left out, even where the index gives another.
    const std::vector<std::string> words = wordsOf(title, year);

    if (look.event) {
        w.event = *look.event;
    } else {
        // A short title whole, else its longest word.
        std::string whole;
        for (const std::string& word : words)
            whole += (whole.empty() ? "" : " ") + word;
        if (characterCount(whole) <= 12) {
            w.event = whole;
        } else {
            for (const std::string& word : words)
                if (characterCount(word) > characterCount(w.event)) w.event = word;
        }
        w.event = capitals(firstCharacters(w.event, MaxEventLength));
        if (w.event.empty()) w.event = w.year.empty() ? capitals(firstCharacters(title, 8)) : "";
    }

    if (look.initials) {
        w.initials = *look.initials;
    } else {
        // The first letters of the title's names, skipping its small words.
        for (const std::string& word : words)
            if (characterCount(w.initials) < 3 && characterCount(word) >= 3 &&
                startsInCapital(word))
                w.initials += firstCharacters(word, 1);
        // With no name found, the first word's letter serves alone: "my trip" gives M. A title
        // without words then falls to the next line, so there is always an initial.
        for (size_t k = 0; k < words.size() && w.initials.empty() && k < 2; ++k)
            w.initials += firstCharacters(words[k], 1);
        if (w.initials.empty()) w.initials = firstCharacters(title.empty() ? "V" : title, 1);
        w.initials = capitals(w.initials);
    }

    w.heading = look.heading.value_or(title);
    // Stays empty when the heading is already the title, so that the title is not shown twice.
    if (w.heading != title) w.subtitle = capitals(title);
    w.credit =
        look.credit.value_or(w.year.empty() ? "a photo report" : "a photo report, " + w.year);
    return w;
}

// --- The console screens ----------------------------------------------------

namespace {

// The width inside the box, less a column for each side line.
constexpr int Inner = limits::ConsoleWidth - 2;

// The text in characters the text screen has: one it lacks, a control code,
// a '$' (which would end the printing) or a byte of broken UTF-8 is '?'.
std::string printable(const std::string& text) {
    // The code page byte only decides whether a character can be shown; what is kept is the UTF-8,
    // since these are source lines still to be converted. A failed decode steps on by one byte, so
    // the loop always ends.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t length = utf8::decode(text, i, c);
        const std::optional<uint8_t> byte = length == 0 ? std::nullopt : cp437::fromCodePoint(c);
        const bool fine = byte && *byte >= 0x20 && *byte != 0x7F && *byte != '$';
        out += fine ? text.substr(i, length) : "?";
        i += fine ? length : 1;
    }
    return out;
}

// At most `width` characters, cut with ".." where longer.
std::string fitted(const std::string& text, size_t width) {
    // `width` must be at least 2, as the subtraction is unsigned. At 36, a name of 40 characters
    // keeps 34 and gains the two dots.
    if (characterCount(text) <= width) return text;
    return firstCharacters(text, width - 2) + "..";
}

// Takes a string because the box characters are several bytes long in UTF-8.
std::string repeated(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// The result is exactly `width` characters, which keeps the box's right side in line. An odd space
// goes to the right: "abc" in 10 gets 3 before and 4 after.
std::string centred(const std::string& text, int width) {
    const std::string t = fitted(text, static_cast<size_t>(width));
    const int room = width - static_cast<int>(characterCount(t));
    return std::string(static_cast<size_t>(room / 2), ' ') + t +
           std::string(static_cast<size_t>(room - room / 2), ' ');
}

// The title and the credit in a box across the screen.
void titleBox(const Words& words, std::vector<std::string>& lines) {
    // The text goes through printable() before it is centred, so that the padding is counted on
    // what will be shown.
    lines.push_back("┌" + repeated("─", Inner) + "┐");
    lines.push_back("│" + centred(printable(words.title), Inner) + "│");
    if (!words.credit.empty()) lines.push_back("│" + centred(printable(words.credit), Inner) + "│");
    lines.push_back("└" + repeated("─", Inner) + "┘");
}

std::vector<SourceLine> numbered(const std::vector<std::string>& lines) {
    std::vector<SourceLine> out;
    for (size_t i = 0; i < lines.size(); ++i)
        out.push_back({static_cast<int>(i) + 1, lines[i]});
    return out;
}

} // namespace

std::vector<SourceLine> startBannerLines(const Words& words) {
    std::vector<std::string> lines;
    titleBox(words, lines);
    const std::string report =
        (words.heading != words.title ? printable(words.heading) + " - " : "") + "the photo report";
    // The square and its space take the two columns subtracted here.
    lines.push_back("■ " + fitted(report, limits::ConsoleWidth - 2));
    lines.push_back("■ made with Vellorum");
    lines.push_back("");
    lines.push_back(StartPrompt);
    return numbered(lines);
}

std::vector<SourceLine> exitScreenLines(const Words& words, const DataSet& set) {
    std::vector<std::string> lines;
    titleBox(words, lines);
    // The rows that open something, their runs of spaces as one.
    std::vector<std::string> names;
    for (int row = 0; row < limits::Rows; ++row) {
        if (set.menuRows[static_cast<size_t>(row)].kind == RowKind::Nothing) continue;
        std::string name;
        for (int c = 0; c < limits::Columns; ++c) {
            // Labels are one flat run of rows. Cells past its end are read as blanks.
            const auto at = static_cast<size_t>(row * limits::Columns + c);
            const char ch =
                at < set.menuLabels.size() ? static_cast<char>(set.menuLabels[at]) : ' ';
            // A space is kept only after something else, so leading ones vanish and runs shrink to
            // one; the loop below drops the last. "  The   old town  " becomes "The old town".
            if (ch != ' ' || (!name.empty() && name.back() != ' ')) name += ch;
        }
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (!name.empty()) names.push_back(printable(name));
    }
    if (!names.empty()) {
        lines.push_back("");
        lines.push_back("  In this report:");
        lines.push_back("");
        // The lines left after those already there and the two that close the screen. The
        // subtraction is unsigned, so the limit must be larger than both together.
        const size_t room = static_cast<size_t>(limits::ExitScreenLines) - lines.size() - 2;
        // Names run down the left column, then the right: of five, three go left and two right.
        // Where room is short, names past twice the room are left out.
        const size_t half = std::min((names.size() + 1) / 2, room);
        for (size_t k = 0; k < half; ++k) {
            std::string line = "    " + fitted(names[k], 36);
            if (k + half < names.size()) {
                // The right column starts at 42. The left is at most 4 + 36 = 40 characters, so
                // the count of spaces never falls below two.
                line += std::string(42 - characterCount(line), ' ');
                line += fitted(names[k + half], 36);
            }
            lines.push_back(line);
        }
    }
    lines.push_back("");
    lines.push_back("  made with Vellorum");
    return numbered(lines);
}

// --- Drawing a folder's missing pieces ------------------------------------------

void drawMissing(Folder& folder, const Sources& sources, const PhotoLookup& photos,
                 Report& report) {
    const auto& draw = folder.toDraw;
    // Returns before any fonts are loaded when nothing has to be drawn.
    if (!draw.menuBackground && !draw.textBanner && !draw.startBanner && !draw.exitScreen) return;
    DataSet& set = folder.set;
    const Words words = wordsFor(folder.index.title, folder.index.look);
    const std::string index = sources.path("index.txt");
    if (draw.menuBackground || draw.textBanner) {
        std::array<std::optional<Photo>, 3> strip;
        // A number of 0 means no photo, and the lookup itself may be empty; either way the frame
        // stays without one.
        for (size_t k = 0; k < 3; ++k)
            if (folder.stripPhotos[k] > 0 && photos) strip[k] = photos(folder.stripPhotos[k]);
        std::string fault;
        const auto pictures = drawPictures(words, strip, {set.menuPalette, set.textPalette}, fault);
        if (!pictures) {
            // Only the two pictures need the fonts, so the console screens below are still made.
            report.error(index, 0, "the art cannot be drawn: " + fault);
        } else {
            // A picture is stored only if it was asked for and passes its check; otherwise the set
            // keeps what it had.
            if (draw.menuBackground && checkMenuBackground(pictures->menuBackground,
                                                           index + " (its drawn menu background)",
                                                           set.menuPalette, report))
                set.menuBackground = toPlanes(pictures->menuBackground);
            if (draw.textBanner &&
                checkTextBanner(pictures->textBanner, index + " (its drawn text banner)",
                                set.textPalette, report))
                set.textBanner = toPlanes(pictures->textBanner);
        }
    }
    if (draw.startBanner)
        set.startBanner =
            startBannerFrom(startBannerLines(words), index + " (its drawn start banner)", report);
    // The credits screen lists the menu's rows, so the set's menuRows and menuLabels must be
    // filled in before this is called.
    if (draw.exitScreen)
        set.exitScreen = exitScreenFrom(exitScreenLines(words, set),
                                        index + " (its drawn credits screen)", report);
}

} // namespace dataset::art
