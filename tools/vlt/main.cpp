// vlt: the photo file tool. Looks into (info), checks, unpacks and packs the
// photo file that the slide shows read; starts a report folder (new) and
// builds one into a photo file with its data chunk (build).
#include "dataset/install.h"
#include "lib/command_line.h"
#include "lib/printable.h"
#include "vlt/folder_output.h"
#include "vlt/image_io.h"
#include "vlt/inspect.h"
#include "vlt/interruption.h"
#include "vlt/output_file.h"
#include "vlt/photo_file_reader.h"
#include "vlt/photo_packer.h"
#include "vlt/record.h"
#include "vlt/report_chunk.h"
#include "vlt/report_folder.h"
#include "vlt/strip_scheme.h"
#include "vlt/web_folder.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* HelpText = R"(Usage:
  vlt info FILE                 records, size, palettes and colours used;
                                a report's menu rows and what each opens
  vlt check FILE                exit 0 if the program can use FILE, else 1
                                with one line per problem on standard output
  vlt unpack [--force] FILE DIR one PNG per record: DIR/01.png, 02.png, ...;
                                of a report, its folder (DIR/photos/01.png ...)
  vlt pack [OPTIONS] INPUT... -o FILE
                                pack photos into a photo file
  vlt new DIR                   a report folder to start from: the sample
                                report's sources and photos
  vlt new DIR --photos PICTURES a report folder made from a folder of photos:
                                a menu row for each subfolder, or for each
                                day the photos' EXIF dates give, captions
                                from those dates and the file names
  vlt build [-q] [--strict] [-j N] DIR -o FILE
                                build a report folder into FILE: its photos,
                                then its menu, captions, texts and pictures
  vlt web REPORT [MODULE] -o DIR [--player DIR] [-q]
                                publish REPORT on the web: DIR is a folder
                                that any static file server serves
  vlt --help | --version

A photo file is a run of 64,778-byte records, one 320x200 photo each: a
10-byte header, a palette of 256 entries of 6-bit R, G, B (0..63) and 64,000
pixels. Entries 0..13 are the strip colours (0 the border, 1..13 the caption
and key-help strips); photo pixels use only 14..255, because the fades
leave 0..13 lit. The slide shows need at least 73 records.

check finds what the program would refuse: a FILE that is a symbolic link
(the program opens plain files only) or has a name that is not 8.3, as well
as what is wrong inside it.

A report built by vlt build carries a data chunk after its records (its
menu, captions, texts and pictures). info lists its menu rows and the
photos each opens; check runs every rule of vlt build on it as stored;
unpack gives back a report folder that vlt build turns into the same file.

unpack never replaces a file already in DIR (with any case of its name):
it refuses, naming the first one in the way, unless given -f, --force. It
writes every PNG or none: a failure part-way leaves DIR as it was.

unpack writes indexed 8-bit PNGs in each record's own palette, each 6-bit
value v shown as (v << 2) | (v >> 4). The record's 10-byte header and exact
6-bit palette ride along in a private chunk "vlRC" (778 bytes: header, then
palette) placed before the image data. pack takes such a PNG back unchanged,
byte for byte, as long as its palette still matches the chunk; an edited
picture whose editor dropped the chunk or changed the palette is packed as
a new photo.

pack takes photos of any size in JPEG, PNG, WebP, TIFF or HEIC (where
libvips reads it), told apart by content (a folder stands for its .jpg,
.jpeg, .png, .webp, .tif, .tiff, .heic and .heif files in name order), in
the order given, one record each: turned upright by its EXIF orientation,
converted from its embedded colour profile to sRGB, cut to 16:10 about the
centre (a portrait photo, taller than wide, about its upper part, where the
faces are), scaled to 320x200 (Lanczos-3 in linear light), quantised with
dithering (libimagequant) to at most 242 colours in entries 14..255 at the
DAC's 6 bits; entries 0..13 get the strip colour scheme. A file of fewer
than 73 photos is written with a warning naming each menu row of the
built-in set whose slide show would stop at a missing photo. The output is
written to a temporary file beside FILE and renamed into place, so a failed
pack leaves FILE as it was; an existing FILE keeps its permissions and
owner. pack refuses a FILE that is not a regular file (a folder, a device
such as /dev/null, a FIFO) and a FILE that is one of the inputs. -o -
writes the photo file to standard output.

A report folder (vlt new writes one) holds captions.txt (one line a photo:
"FILE | first line | second line", FILE under photos/, optionally followed
by fit, attention or a focus point "30% 60%"), menu.txt (one line a row:
"LABEL | photos FILE ...", "LABEL | text FILE" or "LABEL"), the texts under
texts/, and optionally index.txt (title, texts, and its look: event, year,
initials, heading, credit, strip, colour, start), art/, fonts/, console/ and
strip_colours.txt; the art and screens it leaves out are drawn from
index.txt, a font or strip left out is the sample's. The text files are
UTF-8 (a byte-order mark and CR LF line ends are fine): a letter the fonts
lack is shown as the nearest they have (e for é, ss for ß, " for “, ... for
…) with a warning. build reports every fault as FILE:LINE: what is wrong,
and writes nothing when there is one; --strict makes every warning a fault
(a letter folded, a photo no caption names). It ends in one line saying
what it wrote. See vlt(1), REPORT FOLDERS.

new --photos copies at most 73 photos from PICTURES into DIR/photos (spread
evenly over the rows when there are more, the rest named at the end of
captions.txt) and titles the report after the folder; DIR builds as it is.

web writes into DIR the page, the program, REPORT cut into gzipped pieces
(its data chunk and one per photo, which the page fetches as the program
reads them), MODULE under its own name (without one, the player's tune, the
sample's), and report.json, which names them. REPORT must pass vlt check.
The player is --player DIR, else the build tree's build/web (make web), else
the installed one. DIR may hold other files; a report published there before
is replaced.
)";

constexpr const char* ExitStatusText = R"(
Exit status: 0 success, 1 failure (or problems found by check), 2 usage error,
130, 143, 129 stopped by SIGINT, SIGTERM, SIGHUP (every output left as it was).
)";

// Every message may name a file, and a file's name may hold anything.
int usageError(const std::string& message) {
    std::cerr << "vlt: " << terminal::printable(message) << "\nTry 'vlt --help'.\n";
    return 2;
}

int fail(const std::string& message) {
    std::cerr << "vlt: " << terminal::printable(message) << "\n";
    return 1;
}

using commandline::Option;
using commandline::Use;

int commandLineError(const std::string& command, const commandline::Problem& problem) {
    if (problem.kind == commandline::Problem::UnknownOption)
        return usageError("unknown " + command + " option '" + problem.argument + "'");
    return usageError(commandline::describe(problem));
}

Option outputOption(std::string& output, std::string_view help) {
    return {.name = "--output",
            .letter = "-o",
            .value = "FILE",
            .help = help,
            .handle = [&output](const Use& use) {
                if (!output.empty()) return std::string("only one output file");
                output = use.value;
                return std::string();
            }};
}

Option quietOption(bool& quiet) {
    return {.name = "--quiet",
            .letter = "-q",
            .help = "no progress on standard error",
            .handle = commandline::sets(quiet)};
}

Option jobsOption(unsigned& threads) {
    return {.name = "--jobs",
            .letter = "-j",
            .value = "N",
            .help = "photos packed at once (default: one per processor)",
            .handle = [&threads](const Use& use) {
                char* end = nullptr;
                const long n = std::strtol(use.value.c_str(), &end, 10);
                if (use.value.empty() || *end || n < 1 || n > 256)
                    return use.option + " needs a number from 1 to 256";
                threads = unsigned(n);
                return std::string();
            }};
}

struct PackCommand {
    vlt::PackOptions options;
    std::string output;
    std::string schemeFile;
    bool quiet = false;
};

std::vector<Option> packOptions(PackCommand& pack) {
    return {
        outputOption(pack.output, "the photo file to write (required)"),
        {.name = "--fit",
         .help = "letterbox instead of cropping: show the whole photo on black",
         .handle =
             [&pack](const Use&) {
                 pack.options.framing = vlt::Framing::Fit;
                 return std::string();
             }},
        {.name = "--ui-colours",
         .value = "FILE",
         .help = "the strip colour scheme: 14 lines \"R G B\" of 6-bit values for entries "
                 "0..13, '#' starts a comment; default: the sample file's scheme",
         .handle =
             [&pack](const Use& use) {
                 pack.options.scheme = vlt::readStripScheme(use.value);
                 pack.schemeFile = use.value;
                 return std::string();
             }},
        quietOption(pack.quiet),
        jobsOption(pack.options.threads),
    };
}

struct BuildCommand {
    vlt::BuildOptions options;
    std::string output;
    bool quiet = false;
};

std::vector<Option> buildOptions(BuildCommand& build) {
    return {outputOption(build.output, "the report file to write (required)"),
            quietOption(build.quiet),
            jobsOption(build.options.threads),
            {.name = "--strict",
             .help = "every warning a fault (a letter folded, a photo no caption names)",
             .handle = commandline::sets(build.options.strict)}};
}

std::string helpText() {
    PackCommand unused;
    BuildCommand build;
    return std::string(HelpText) + "\npack options:\n" + commandline::usage(packOptions(unused)) +
           "\nbuild options:\n" + commandline::usage(buildOptions(build)) + ExitStatusText;
}

int runInfo(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("info takes one FILE");
    vlt::PhotoFileReader reader(args[0]);
    const vlt::StoredChunk chunk = vlt::readChunk(reader);
    vlt::describePhotoFile(reader, std::cout, chunk.bytes);
    if (chunk.fault) return fail(*chunk.fault);
    if (chunk.set) vlt::describeChunk(*chunk.set, std::cout);
    return 0;
}

int runCheck(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("check takes one FILE");
    vlt::PhotoFileReader reader(args[0]);
    const vlt::StoredChunk chunk = vlt::readChunk(reader);
    auto report = [](const std::string& p) { std::cout << terminal::printable(p) << "\n"; };
    std::size_t problems = vlt::checkPhotoFile(reader, report, chunk.bytes);
    if (chunk.fault) {
        report(*chunk.fault);
        ++problems;
    }
    if (chunk.set)
        for (const std::string& p : vlt::checkChunk(*chunk.set, reader.name())) {
            report(p);
            ++problems;
        }
    return problems == 0 ? 0 : 1;
}

// A report: its folder, the photos under photos/ by the names its captions give them.
int unpackReport(vlt::PhotoFileReader& reader, const dataset::DataSet& set,
                 vlt::FolderOutput& out) {
    const std::size_t count = reader.recordCount();
    std::vector<std::string> warnings;
    const std::vector<vlt::SourceFile> sources = vlt::folderSources(set, warnings);
    for (const vlt::SourceFile& f : sources)
        out.claim(f.path);
    for (std::size_t n = 1; n <= count; ++n)
        out.claim("photos/" + vlt::photoFileName(n, count));
    for (const std::string& w : warnings)
        std::cerr << "vlt: warning: " << terminal::printable(reader.name() + ": " + w)
                  << "; building the folder will not give the same file\n";
    for (const vlt::SourceFile& f : sources)
        out.write(f.path, f.bytes);
    for (vlt::Record r; reader.next(r);)
        out.write("photos/" + vlt::photoFileName(reader.recordsRead(), count),
                  vlt::encodeRecordPng(r));
    out.commit();
    return 0;
}

int runUnpack(const std::vector<std::string>& args) {
    bool force = false;
    const Option table[] = {{.name = "--force",
                             .letter = "-f",
                             .help = "replace files in the way",
                             .handle = commandline::sets(force)}};
    std::vector<std::string> operands;
    if (const auto problem = commandline::parse(table, args, &operands))
        return commandLineError("unpack", *problem);
    if (operands.size() != 2) return usageError("unpack takes FILE and DIR");
    vlt::PhotoFileReader reader(operands[0]);
    const vlt::StoredChunk chunk = vlt::readChunk(reader);
    if (chunk.fault) return fail(*chunk.fault);
    const std::size_t count = reader.recordCount();
    const std::filesystem::path inputs[] = {operands[0]};
    if (chunk.set) {
        vlt::FolderOutput out(operands[1], force, inputs);
        return unpackReport(reader, *chunk.set, out);
    }
    if (count == 0) return fail(operands[0] + ": holds no whole record");
    vlt::FolderOutput out(operands[1], force, inputs);
    // Every name is claimed before the work starts, so that a file in the way
    // is named at once and the first one in the way is the one named.
    for (std::size_t n = 1; n <= count; ++n)
        out.claim(vlt::photoFileName(n, count));
    if (reader.bytesAfterRecords())
        std::cerr << "vlt: " << terminal::printable(operands[0]) << ": ignoring "
                  << reader.bytesAfterRecords() << " bytes after the last whole record\n";
    for (vlt::Record r; reader.next(r);)
        out.write(vlt::photoFileName(reader.recordsRead(), count), vlt::encodeRecordPng(r));
    out.commit();
    // Left over from an earlier, longer unpack, they would be packed too.
    const std::filesystem::path dir = operands[1];
    const std::size_t pictures = vlt::expandInputs({dir}).size();
    if (pictures > count)
        std::cerr << "vlt: warning: " << terminal::printable(dir.string()) << " also holds "
                  << pictures - count
                  << " other pictures, which packing the folder would take in too\n";
    return 0;
}

// Progress on standard error, one line a record when it is not a terminal.
vlt::Progress progressFor(std::size_t count, bool quiet) {
    const bool terminal = ::isatty(STDERR_FILENO);
    // Short packs finish before anyone would look; long ones say how far they are.
    if (quiet || !(count >= 10 || (terminal && count > 1))) return {};
    return [terminal](std::size_t done, std::size_t total, const std::filesystem::path& p) {
        if (terminal)
            std::fprintf(stderr, "\rvlt: %zu/%zu photos packed\x1b[K", done, total);
        else
            std::fprintf(stderr, "vlt: %zu/%zu %s\n", done, total,
                         terminal::printable(p.string()).c_str());
        if (terminal && done == total) std::fputc('\n', stderr);
    };
}

int runNew(const std::vector<std::string>& args) {
    std::string pictures;
    const Option table[] = {
        {.name = "--photos", .value = "PICTURES", .handle = [&pictures](const Use& use) {
             if (!pictures.empty() || use.value.empty())
                 return std::string("--photos needs one folder of PICTURES");
             pictures = use.value;
             return std::string();
         }}};
    std::vector<std::string> operands;
    if (const auto problem = commandline::parse(table, args, &operands))
        return commandLineError("new", *problem);
    if (operands.size() != 1) return usageError("new takes one DIR");
    if (operands[0].empty())
        return usageError("new needs the name of a folder to make; '' is none");
    if (pictures.empty()) {
        vlt::newReport(operands[0]);
    } else {
        for (const std::string& line : vlt::newReportFromPhotos(operands[0], pictures))
            std::cerr << "vlt: " << terminal::printable(line) << "\n";
    }
    const std::string dir = terminal::printable(operands[0]);
    std::cerr << "vlt: " << dir << ": a new report; build it with 'vlt build " << dir
              << " -o report.vlt'\n";
    return 0;
}

int runBuild(const std::vector<std::string>& args) {
    BuildCommand build;
    std::vector<std::string> operands;
    if (const auto problem = commandline::parse(buildOptions(build), args, &operands))
        return commandLineError("build", *problem);
    if (operands.size() > 1) return usageError("build takes one DIR");
    if (operands.empty()) return usageError("build needs a DIR");
    if (build.output.empty()) return usageError("build needs -o FILE");
    vlt::BuildOptions& options = build.options;
    const std::string& dir = operands[0];
    const std::string& output = build.output;
    const bool quiet = build.quiet;
    // The photos are counted once the folder is read; progress needs a count
    // before, so it is decided on the photos/ folder as it stands.
    std::size_t pictures = 0;
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(dir) / "photos", ec)) {
        (void)e;
        ++pictures;
    }
    bool lineOpen = false;
    const vlt::Progress shown = progressFor(pictures, quiet);
    if (shown)
        options.progress = [&](std::size_t done, std::size_t total,
                               const std::filesystem::path& p) {
            lineOpen = ::isatty(STDERR_FILENO) && done < total;
            shown(done, total, p);
        };
    std::vector<std::string> warnings;
    vlt::BuildSummary summary;
    const auto faults = vlt::buildReport(dir, output, options, warnings, &summary);
    if (lineOpen) std::fputc('\n', stderr);
    for (const auto& w : warnings)
        std::cerr << terminal::printable(w) << "\n";
    for (const auto& f : faults)
        std::cerr << terminal::printable(f) << "\n";
    if (faults.empty()) {
        if (!quiet)
            std::cerr << "vlt: " << terminal::printable(vlt::summaryLine(summary, output)) << "\n";
        return 0;
    }
    std::cerr << "vlt: " << faults.size() << (faults.size() == 1 ? " fault" : " faults") << " in "
              << terminal::printable(dir) << "; " << terminal::printable(output)
              << " not written\n";
    return 1;
}

int runPack(const std::vector<std::string>& args) {
    PackCommand pack;
    std::vector<std::string> operands;
    if (const auto problem = commandline::parse(packOptions(pack), args, &operands))
        return commandLineError("pack", *problem);
    if (pack.output.empty()) return usageError("pack needs -o FILE");
    if (operands.empty()) return usageError("pack needs at least one INPUT");
    const std::vector<std::filesystem::path> inputs(operands.begin(), operands.end());
    const vlt::PackOptions& options = pack.options;
    const std::string& output = pack.output;
    const std::string& schemeFile = pack.schemeFile;
    const bool quiet = pack.quiet;

    std::vector<std::filesystem::path> paths = vlt::expandInputs(inputs);
    // Refused before any work is done: an output that is a device, a folder
    // or one of the inputs.
    std::vector<std::filesystem::path> readFrom = paths;
    if (!schemeFile.empty()) readFrom.emplace_back(schemeFile);
    vlt::OutputFile out(output, readFrom);
    const bool terminal = ::isatty(STDERR_FILENO);
    const vlt::Progress progress = progressFor(paths.size(), quiet);
    const bool showProgress = bool(progress);
    std::vector<vlt::Record> records;
    try {
        records = vlt::packPhotos(paths, options, progress);
    } catch (...) {
        if (showProgress && terminal) std::fputc('\n', stderr);
        throw;
    }
    std::vector<std::uint8_t> bytes(vlt::RecordSize);
    for (const vlt::Record& r : records) {
        vlt::serialise(r, std::span<std::uint8_t, vlt::RecordSize>(bytes.data(), vlt::RecordSize));
        out.write(bytes);
    }
    out.commit();
    // Unpacked records go back as they are, strip pixels and all; say so.
    for (const auto& problem : vlt::findProblems(records, output))
        if (problem.find(": record ") != std::string::npos)
            std::cerr << "vlt: warning: " << terminal::printable(problem) << "\n";
    // A plain photo file runs on the built-in menu, whose slide shows stop
    // at the first photo the file lacks; quiet, that is said in one line.
    const std::vector<std::string> rows =
        vlt::rowsEndingEarly(dataset::builtinDataSet(), records.size());
    if (!rows.empty()) {
        std::cerr << "vlt: warning: "
                  << (output == "-" ? "standard output" : terminal::printable(output)) << ": "
                  << records.size() << (records.size() == 1 ? " photo" : " photos")
                  << ", but the built-in menu's slide shows need " << vlt::CompleteRecordCount
                  << "; " << rows.size() << (rows.size() == 1 ? " row ends" : " rows end")
                  << " early, the program stopping at the missing photo"
                  << (quiet ? " (named without -q)\n" : ":\n");
        if (!quiet) {
            for (const std::string& row : rows)
                std::cerr << "vlt:   " << row << "\n";
            std::cerr << "vlt: a report folder (vlt new, vlt build) gives photos menu rows of "
                         "their own\n";
        }
    }
    return 0;
}

int runWeb(const std::vector<std::string>& args) {
    vlt::WebOptions options;
    bool quiet = false;
    const Option table[] = {
        {.name = "--output",
         .letter = "-o",
         .value = "DIR",
         .handle =
             [&options](const Use& use) {
                 options.output = use.value;
                 return std::string();
             }},
        {.name = "--player",
         .value = "DIR",
         .handle =
             [&options](const Use& use) {
                 options.player = use.value;
                 return std::string();
             }},
        quietOption(quiet),
    };
    std::vector<std::string> files;
    if (const auto problem = commandline::parse(table, args, &files))
        return commandLineError("web", *problem);
    if (files.empty() || files.size() > 2) return usageError("web takes REPORT [MODULE] -o DIR");
    if (options.output.empty()) return usageError("web needs -o DIR, the folder to write");
    options.report = files[0];
    if (files.size() == 2) options.module = files[1];
    const vlt::WebFolder written = vlt::publishWeb(options);
    if (!quiet) {
        const std::string out = terminal::printable(options.output.string());
        std::cout << "vlt: wrote " << out << ": the page, the program, " << written.photos
                  << (written.photos == 1 ? " photo" : " photos")
                  << (written.chunk ? " and the data chunk" : "") << " ("
                  << (written.packedBytes + 512) / 1024 << " KB gzipped)"
                  << (written.module.empty()
                          ? ", no module"
                          : ", the module " + terminal::printable(written.module))
                  << "\nServe it with any static file server, for instance:\n  cd " << out
                  << " && python3 -m http.server\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("no command");
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << helpText();
        return 0;
    }
    if (command == "--version") {
        std::cout << "vlt " VLT_VERSION "\n";
        return 0;
    }
    vlt::catchStopSignals();
    try {
        if (command == "info") return runInfo(args);
        if (command == "check") return runCheck(args);
        if (command == "unpack") return runUnpack(args);
        if (command == "pack") return runPack(args);
        if (command == "new") return runNew(args);
        if (command == "build") return runBuild(args);
        if (command == "web") return runWeb(args);
    } catch (const vlt::Interrupted& stop) {
        // Whatever was being written is gone again by now.
        if (::isatty(STDERR_FILENO)) std::fputc('\n', stderr);
        std::fprintf(stderr, "vlt: stopped by %s\n",
                     stop.signal == SIGINT    ? "SIGINT"
                     : stop.signal == SIGTERM ? "SIGTERM"
                                              : "SIGHUP");
        return 128 + stop.signal;
    } catch (const vlt::Error& e) {
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return usageError("unknown command '" + command + "'");
}
