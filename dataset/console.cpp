// The console texts: UTF-8 sources with box-drawing and block characters,
// printed by DOS in code page 437, so one character becomes one byte.
#include "dataset/folder.h"

#include "lib/cp437.h"
#include "lib/utf8.h"

namespace dataset {

// Turns the two console sources into byte strings for DOS print string. Each pack function reads
// its source's lines and hands them to a From function, which converts them with convertLines,
// checks line count, width and total size, and lets finish store the text with its closing '$'.
// Faults found on the way go to the report passed through and leave the result a lone '$', so a
// caller learns of them from the report, not from the bytes.
const char* const StartPrompt =
    "Enter Gravis Ultrasound Base Port, or [ENTER] for no music. [2x0h]:";

namespace {

struct ConsoleLine {
    int number;
    std::string bytes; // code page 437
};

// Converts a console source line by line; nothing when any line fails.
std::optional<std::vector<ConsoleLine>> convertLines(const std::vector<SourceLine>& lines,
                                                     const std::string& path, Report& report) {
    std::vector<ConsoleLine> out;
    // A fault clears this flag but the loop goes on, so that one run also reports the faults of
    // later lines.
    bool ok = true;
    for (const SourceLine& line : lines) {
        Cp437Result converted = toCp437(line.text);
        if (converted.badColumn > 0) {
            report.error(path, line.number,
                         "column " + std::to_string(converted.badColumn) + ": " +
                             converted.problem);
            ok = false;
            continue;
        }
        // A '$' is an ordinary character of code page 437, so the conversion does not stop it. One
        // character is one byte, so offset plus 1 is the column: in "Cost $5" offset 5 is column
        // 6.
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

// Replaces the lone '$' the caller put in `out`; left in front, it would end the text before its
// first character.
void finish(Bytes& out, const std::string& text) {
    out.assign(text.begin(), text.end());
    out.push_back('$');
}

// A line that would wrap on the 80-column screen is a fault: 1 if so.
int tooWide(const ConsoleLine& line, const std::string& path, Report& report) {
    // After conversion the byte count is the number of columns: 79 give 0, 80 give 1, which the
    // callers add to their faults.
    if (static_cast<int>(line.bytes.size()) <= ConsoleWidth) return 0;
    report.error(path, line.number,
                 "line has " + std::to_string(line.bytes.size()) +
                     " characters; more than 79 wrap on the 80-column screen");
    return 1;
}

} // namespace

// Goes over the text twice: the first pass looks for malformed UTF-8 and control characters, the
// second, in cp437::fromUtf8, converts. Columns count code points from 1, not bytes, so
// convertLines can take a badColumn of 0 as success.
Cp437Result toCp437(std::string_view utf8) {
    Cp437Result result;
    int column = 0;
    for (size_t i = 0; i < utf8.size();) {
        ++column;
        char32_t codePoint = 0;
        const size_t length = ::utf8::decode(utf8, i, codePoint);
        // A length of 0 has to return here, since the index would otherwise never advance.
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

    cp437::Encoded encoded = cp437::fromUtf8(utf8);
    result.badColumn = encoded.badColumn;
    result.problem = std::move(encoded.problem);
    result.bytes = std::move(encoded.bytes);
    return result;
}

Bytes startBannerFrom(const std::vector<SourceLine>& source, const std::string& path,
                      Report& report) {
    // At fault: an empty text, so that printing it shows nothing.
    Bytes banner{'$'};
    const auto lines = convertLines(source, path, report);
    if (!lines) return banner;
    if (lines->empty() || lines->back().bytes != StartPrompt) {
        report.error(path, lines->empty() ? 0 : lines->back().number,
                     std::string("the last line is the prompt, which must read exactly \"") +
                         StartPrompt + "\"");
        return banner;
    }
    int faults = 0;
    if (static_cast<int>(lines->size()) > ConsoleLines) {
        report.error(path, 0,
                     std::to_string(lines->size()) + " lines; at most " +
                         std::to_string(ConsoleLines) + " with the prompt fit the screen");
        ++faults;
    }
    std::string text;
    // Stops before the prompt, which is added below without a line end so that the cursor stays
    // behind it. Its exact match already fixes its width, at 67 characters.
    for (size_t i = 0; i + 1 < lines->size(); ++i) {
        faults += tooWide((*lines)[i], path, report);
        text += (*lines)[i].bytes + "\r\n";
    }
    text += lines->back().bytes;
    // The 1 is for the '$', so 1023 bytes of text just fill the 1024. This limit can bite before
    // the line count does: 23 full lines with their ends and the prompt would take 23 * 81 + 67 +
    // 1 = 1931 bytes.
    if (static_cast<int>(text.size()) + 1 > StartBannerRoom) {
        report.error(path, 0,
                     std::to_string(text.size() + 1) +
                         " bytes in code page 437 with the line ends and the '$'; the room is " +
                         std::to_string(StartBannerRoom));
        ++faults;
    }
    if (faults == 0) finish(banner, text);
    return banner;
}

Bytes exitScreenFrom(const std::vector<SourceLine>& source, const std::string& path,
                     Report& report) {
    Bytes screen{'$'};
    const auto lines = convertLines(source, path, report);
    if (!lines) return screen;
    int faults = 0;
    // Two empty lines follow it, and then the shell's prompt.
    if (lines->empty() || static_cast<int>(lines->size()) > ExitScreenLines) {
        report.error(path, 0,
                     std::to_string(lines->size()) + " lines; the credits screen has 1 to " +
                         std::to_string(ExitScreenLines));
        ++faults;
    }
    std::string text;
    for (const ConsoleLine& line : *lines) {
        faults += tooWide(line, path, report);
        text += line.bytes + "\r\n";
    }
    // The last line already ended in CR LF, so these pairs make two empty rows. With 22 lines that
    // is 24 rows, which leaves the 25th of the text screen to the shell's prompt.
    text += "\r\n\r\n";
    if (static_cast<int>(text.size()) + 1 > ExitScreenRoom) {
        report.error(path, 0,
                     std::to_string(text.size() + 1) + " bytes; the room is " +
                         std::to_string(ExitScreenRoom));
        ++faults;
    }
    if (faults == 0) finish(screen, text);
    return screen;
}

Bytes packStartBanner(const Sources& sources, Report& report) {
    // Missing: an empty text.
    const char* relative = "console/start_banner.txt";
    const auto lines = readSourceLines(sources, relative, report);
    if (!lines) return Bytes{'$'};
    return startBannerFrom(*lines, sources.path(relative), report);
}

Bytes packExitScreen(const Sources& sources, Report& report) {
    const char* relative = "console/exit_screen.txt";
    const auto lines = readSourceLines(sources, relative, report);
    if (!lines) return Bytes{'$'};
    return exitScreenFrom(*lines, sources.path(relative), report);
}

} // namespace dataset
