#include "vlt/report_chunk.h"

#include "dataset/art.h"
#include "dataset/builtin.h"
#include "dataset/folder.h"
#include "dataset/install.h"
#include "lib/cp437.h"
#include "lib/png_io.h"
#include "lib/printable.h"
#include "vlt/record.h"
#include "vlt/strip_scheme.h"

#include <algorithm>

namespace vlt {

namespace {

using dataset::Bytes;

constexpr int CaptionLine = dataset::limits::CaptionEntry / 2;

std::string textName(std::size_t number) {
    return "text" + std::to_string(number + 1) + ".txt";
}

std::string trimmed(const std::string& s, bool left = true) {
    const size_t last = s.find_last_not_of(' ');
    if (last == std::string::npos) return "";
    const size_t first = left ? s.find_first_not_of(' ') : 0;
    return s.substr(first, last - first + 1);
}

std::string labelOf(const dataset::DataSet& set, int row) {
    const auto* from = set.menuLabels.data() + row * dataset::limits::Columns;
    return trimmed(std::string(from, from + dataset::limits::Columns), false);
}

std::string captionLine(const dataset::DataSet& set, std::size_t photo, int line) {
    const auto* from =
        set.captions.data() + photo * dataset::limits::CaptionEntry + line * CaptionLine;
    return std::string(from, from + CaptionLine);
}

// The lines of a text stream, without their 0xFF ends and the closing 0x00.
std::vector<std::string> textLines(const Bytes& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == 0xFF) {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(text[i]);
        }
    }
    return lines;
}

void add(std::vector<SourceFile>& files, std::string path, const std::string& text) {
    files.push_back({std::move(path), Bytes(text.begin(), text.end())});
}

// A console text without its "$", cut at its line ends.
std::vector<std::string> consoleLines(const Bytes& text, size_t trailingLineEnds) {
    std::string s(text.begin(), text.end() - 1);
    for (size_t k = 0; k < trailingLineEnds && s.ends_with("\r\n"); ++k)
        s.resize(s.size() - 2);
    std::vector<std::string> lines;
    for (size_t at = 0;;) {
        const size_t end = s.find("\r\n", at);
        lines.push_back(cp437::toUtf8(s.substr(at, end == std::string::npos ? end : end - at)));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

std::string consoleSource(const Bytes& text, size_t trailingLineEnds) {
    std::string out;
    for (const std::string& line : consoleLines(text, trailingLineEnds))
        out += line + "\n";
    return out;
}

std::string fontSource(const Bytes& font, int width, int height, const char* heading) {
    std::string out = heading;
    for (int g = 0; g < 91; ++g) {
        out += std::string("[") + static_cast<char>(32 + g) + "]\n";
        for (int r = 0; r < height; ++r) {
            for (int x = 0; x < width; ++x) {
                const bool ink = width == 8 ? (font[g * height + r] & (0x80 >> x)) != 0
                                            : font[(g * height + r) * width + x] != 0;
                out += ink ? '#' : '.';
            }
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

pngio::Colour colourOf(const uint8_t* rgb6) {
    return {dacTo8(rgb6[0]), dacTo8(rgb6[1]), dacTo8(rgb6[2])};
}

Bytes indexedPng(int width, int height, Bytes indices, std::vector<pngio::Colour> palette) {
    pngio::IndexedImage image{width, height, std::move(indices), std::move(palette)};
    Bytes png;
    std::string error;
    if (!pngio::encodeIndexed(image, png, error)) throw Error(error);
    return png;
}

Bytes stripPng(const Bytes& strip, int height) {
    std::vector<pngio::Colour> colours;
    for (const Rgb6& c : defaultStripScheme())
        colours.push_back(colourOf(c.data()));
    return indexedPng(320, height, strip, std::move(colours));
}

} // namespace

StoredChunk readChunk(PhotoFileReader& reader) {
    dataset::ReportChunk chunk = dataset::readReportChunk(
        reader.size(), [&reader](uint64_t offset, uint8_t* into, size_t n) {
            const std::vector<std::uint8_t> bytes = reader.readAt(offset, n);
            std::copy(bytes.begin(), bytes.end(), into);
            return true;
        });
    StoredChunk stored;
    if (!chunk.present) return stored;
    reader.endRecordsAt(static_cast<std::size_t>(chunk.offset / RecordSize));
    stored.bytes = reader.size() - chunk.offset;
    if (chunk.fault)
        stored.fault = reader.name() + ": data chunk at byte " +
                       std::to_string(chunk.fault->offset) + ": " + chunk.fault->what;
    stored.set = std::move(chunk.set);
    return stored;
}

void describeChunk(const dataset::DataSet& set, std::ostream& out) {
    out << "data chunk: \"" << terminal::printable(set.title) << "\", " << set.photoCount
        << " photos, " << set.photoLists.size() << " slide shows, " << set.texts.size()
        << " texts\n";
    for (int row = 0; row < dataset::limits::Rows; ++row) {
        const dataset::MenuRow& r = set.menuRows[static_cast<size_t>(row)];
        std::string line = "  row " + std::string(row < 10 ? " " : "") + std::to_string(row) +
                           "  " + terminal::printable(labelOf(set, row));
        if (r.kind == data::RowKind::Nothing) {
            out << trimmed(line, false) << "\n";
            continue;
        }
        line.resize(std::max<size_t>(line.size(), 50), ' ');
        if (r.kind == data::RowKind::SlideShow) {
            line += "photos";
            for (const uint8_t n : set.photoLists[r.index])
                line += " " + std::to_string(n);
        } else {
            const auto& text = set.texts[r.index];
            const size_t lines = textLines(text).size();
            line += "text " + std::to_string(r.index + 1) + " (" + std::to_string(lines) +
                    " lines, " + std::to_string(lines / 25 + 1) +
                    (lines < 25 ? " page)" : " pages)");
        }
        out << line << "\n";
    }
}

std::vector<std::string> rowsEndingEarly(const dataset::DataSet& set, std::size_t photoCount) {
    std::vector<std::string> rows;
    for (int row = 0; row < dataset::limits::Rows; ++row) {
        const dataset::MenuRow& r = set.menuRows[static_cast<size_t>(row)];
        if (r.kind != data::RowKind::SlideShow || r.index >= set.photoLists.size()) continue;
        const Bytes& list = set.photoLists[r.index];
        const auto missing =
            std::find_if(list.begin(), list.end(), [&](uint8_t n) { return n > photoCount; });
        if (missing == list.end()) continue;
        // The label's runs of spaces, which place it on the row, as one.
        std::string label;
        for (const char c : labelOf(set, row))
            if (c != ' ' || (!label.empty() && label.back() != ' ')) label += c;
        const auto shown = missing - list.begin();
        rows.push_back("row " + std::to_string(row) + ", " + label + ": " +
                       (shown == 0 ? std::string("at once")
                                   : "after " + std::to_string(shown) + " of its " +
                                         std::to_string(list.size()) + " photos") +
                       " (photo " + std::to_string(*missing) + " is missing)");
    }
    return rows;
}

std::string photoFileName(std::size_t number, std::size_t count) {
    std::string digits = std::to_string(number);
    const std::size_t width = std::max<std::size_t>(2, std::to_string(count).size());
    return std::string(width - std::min(width, digits.size()), '0') + digits + ".png";
}

std::vector<SourceFile> folderSources(const dataset::DataSet& set,
                                      std::vector<std::string>& warnings) {
    const dataset::DataSet builtin = dataset::builtinDataSet();
    const auto count = static_cast<std::size_t>(set.photoCount);
    std::vector<SourceFile> files;

    std::string index = "# The report's title, and its texts (files in texts/) in the order they "
                        "are\n# stored; the menu rows name the texts they open.\ntitle | " +
                        set.title + "\n";
    if (!set.texts.empty()) {
        index += "texts |";
        for (std::size_t t = 0; t < set.texts.size(); ++t)
            index += " " + textName(t);
        index += "\n";
    }
    // The art and the console screens are in art/ and console/ as the file
    // has them; the palettes come from a colour, the menu's first row as it is.
    const auto colour = dataset::colourOf({set.menuPalette, set.textPalette});
    if (colour) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", (*colour)[0], (*colour)[1], (*colour)[2]);
        index += std::string("colour | ") + hex + "\n";
    } else {
        warnings.push_back("the chunk's palettes are made from no colour, and a folder "
                           "has no palettes but those a colour makes");
    }
    index += "start | " + std::to_string(set.startRow + 1) + "\n";
    add(files, "index.txt", index);

    std::string menu = "# The main menu, one line for each of its 25 rows, top row first:\n"
                       "#   LABEL | photos FILE FILE ...   a slide show of these photos\n"
                       "#   LABEL | text FILE              a text from texts/\n"
                       "#   LABEL                          a row that Enter does nothing on\n";
    std::vector<bool> listOpened(set.photoLists.size(), false);
    std::size_t nextList = 0;
    for (int row = 0; row < dataset::limits::Rows; ++row) {
        const dataset::MenuRow& r = set.menuRows[static_cast<size_t>(row)];
        std::string line = labelOf(set, row);
        if (!line.empty() && line[0] == '#')
            warnings.push_back("the label of menu row " + std::to_string(row) +
                               " begins with '#', which a folder reads as a comment");
        if (r.kind == data::RowKind::SlideShow) {
            // A folder gives every slide-show row a list of its own, in row order.
            if (r.index != nextList || listOpened[r.index])
                warnings.push_back("menu row " + std::to_string(row) + " opens photo list " +
                                   std::to_string(r.index) +
                                   " out of the order a folder stores its lists in");
            listOpened[r.index] = true;
            ++nextList;
            line.resize(std::max<size_t>(line.size(), dataset::limits::Columns), ' ');
            line += " | photos";
            for (const uint8_t n : set.photoLists[r.index])
                line += " " + photoFileName(n, count);
        } else if (r.kind == data::RowKind::Text) {
            line.resize(std::max<size_t>(line.size(), dataset::limits::Columns), ' ');
            line += " | text " + textName(r.index);
        }
        menu += line + "\n";
    }
    for (std::size_t l = 0; l < listOpened.size(); ++l)
        if (!listOpened[l])
            warnings.push_back("photo list " + std::to_string(l) +
                               " is opened by no menu row and has no place in a folder");
    add(files, "menu.txt", menu);

    std::string captions = "# One line for each photo, in the order of the photo file's records:\n"
                           "#   FILE | first line | second line\n";
    for (std::size_t n = 0; n < count; ++n)
        captions += photoFileName(n + 1, count) + " | " + trimmed(captionLine(set, n, 0)) + " | " +
                    trimmed(captionLine(set, n, 1)) + "\n";
    add(files, "captions.txt", captions);

    for (std::size_t t = 0; t < set.texts.size(); ++t) {
        std::string text;
        for (const std::string& line : textLines(set.texts[t]))
            text += line + "\n";
        add(files, "texts/" + textName(t), text);
    }

    // The optional pieces only where they are the report's own.
    if (set.glyphFont != builtin.glyphFont)
        add(files, "fonts/glyph_font.txt",
            fontSource(set.glyphFont, 8, 13, "; 8x13 glyph font, characters 32..122.\n"));
    if (set.captionFont != builtin.captionFont)
        add(files, "fonts/caption_font.txt",
            fontSource(set.captionFont, 7, 9, "; 7x9 caption font, characters 32..122.\n"));
    files.push_back({"art/menu_background.png",
                     dataset::art::planesAsPng(set.menuBackground, 479, set.menuPalette)});
    files.push_back(
        {"art/text_banner.png", dataset::art::planesAsPng(set.textBanner, 145, set.textPalette)});
    if (set.bottomStrip != builtin.bottomStrip)
        files.push_back({"art/bottom_strip.png", stripPng(set.bottomStrip, 10)});
    if (set.captionBackground != builtin.captionBackground)
        files.push_back({"art/caption_background.png", stripPng(set.captionBackground, 30)});
    add(files, "console/start_banner.txt", consoleSource(set.startBanner, 0));
    add(files, "console/exit_screen.txt", consoleSource(set.exitScreen, 3));
    return files;
}

std::vector<std::string> checkChunk(const dataset::DataSet& set, const std::string& fileName) {
    std::vector<std::string> problems;
    const std::string prefix = fileName + ": data chunk: ";
    std::vector<std::string> warnings;
    const std::vector<SourceFile> files = folderSources(set, warnings);
    for (const std::string& w : warnings)
        problems.push_back(prefix + w);

    // Read back from memory: nothing is written, wherever TMPDIR points.
    dataset::HeldSources held;
    for (const SourceFile& f : files)
        held.emplace(f.path, f.bytes);
    dataset::Report report;
    const dataset::DataSet builtin = dataset::builtinDataSet();
    const dataset::DataSet again =
        dataset::packFolder(dataset::Sources{{}, false, false, &held}, report, &builtin).set;
    for (const dataset::Diagnostic& d : report.diagnostics())
        problems.push_back(prefix + (d.isError ? "" : "warning: ") + d.text());
    if (!report.hasErrors() && !(again == set)) {
        const struct {
            bool same;
            const char* what; // with its verb
        } pieces[] = {
            {again.title == set.title, "the title is"},
            {again.menuLabels == set.menuLabels, "the menu labels are"},
            {again.menuRows == set.menuRows && again.photoLists == set.photoLists,
             "the menu rows and their photo lists are"},
            {again.texts == set.texts, "the texts are"},
            {again.captions == set.captions, "the captions are"},
            {again.glyphFont == set.glyphFont && again.captionFont == set.captionFont,
             "the fonts are"},
            {again.menuBackground == set.menuBackground && again.textBanner == set.textBanner &&
                 again.bottomStrip == set.bottomStrip &&
                 again.captionBackground == set.captionBackground,
             "the pictures are"},
            {again.startBanner == set.startBanner && again.exitScreen == set.exitScreen,
             "the console texts are"},
            {again.menuPalette == set.menuPalette && again.textPalette == set.textPalette,
             "the palettes are"},
            {again.startRow == set.startRow, "the menu's first row is"},
        };
        for (const auto& p : pieces)
            if (!p.same)
                problems.push_back(prefix + std::string(p.what) +
                                   " not what vlt build writes from a folder");
    }
    return problems;
}

} // namespace vlt
