/*
 * Publishes a report as a folder of static files: the player's page and gzipped program, the
 * report's gzipped pieces, an optional module and a manifest that lists them. Control runs in
 * publishWeb, which finds the player, checks the report and the module, and then turns to the
 * output folder. Pieces are built in a temporary folder beside their final place and swapped in
 * near the end. The manifest is written after that swap, so it names pieces already in place. An
 * existing manifest also marks the folder as published before, which permits replacing its pieces.
 */
#include "vlt/web_folder.h"

#include "vlt/inspect.h"
#include "vlt/output_file.h"
#include "vlt/photo_file_reader.h"
#include "vlt/record.h"
#include "vlt/report_chunk.h"

#include "dataset/data_set.h"
#include "dataset/tables.h"
#include "lib/printable.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace vlt {

namespace {

// The player's files: the page as it is, the program gzipped (taken as the
// player has it, or compressed here).
constexpr const char* PageFiles[] = {"index.html", "page.js"};
constexpr const char* ProgramFiles[] = {"vellorum.js", "vellorum.wasm"};
constexpr const char* Manifest = "report.json";
constexpr const char* PieceFolder = "report";

// An empty file gives an empty vector, not an error, so a caller that needs content has to test
// for it.
std::vector<std::uint8_t> readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(path.string() + ": cannot open: " + std::strerror(errno));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) throw Error(path.string() + ": read error");
    return bytes;
}

// The error_code overloads make a missing or unreadable folder count as "not a player" instead of
// throwing, so findPlayer can move on to its next candidate. Program files may be plain or
// gzipped, page files must be plain.
bool isPlayer(const fs::path& dir) {
    std::error_code e;
    for (const char* name : PageFiles)
        if (!fs::is_regular_file(dir / name, e)) return false;
    for (const char* name : ProgramFiles)
        if (!fs::is_regular_file(dir / name, e) &&
            !fs::is_regular_file(dir / (std::string(name) + ".gz"), e))
            return false;
    return true;
}

std::string json(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string hex8(std::uint32_t v) {
    // Eight digits and the terminator. Zero padding keeps the width fixed: 0x1f gives "0000001f".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// Every problem `vlt check` would find in the file but where it lies and
// what it is called: the folder names it report.vlt, whatever it was.
std::vector<std::string> reportProblems(PhotoFileReader& reader, const StoredChunk& chunk) {
    // Problems are gathered from the file as a whole, the chunk, each record and the chunk's
    // contents without stopping at the first, so one run reports them together. The loop reads the
    // records through to the end; publishWeb later fetches the same bytes by offset.
    std::vector<std::string> problems =
        findFileProblems(reader.size(), reader.recordCount(), reader.bytesAfterRecords(),
                         reader.name(), chunk.bytes);
    if (chunk.fault) problems.push_back(*chunk.fault);
    for (Record r; reader.next(r);)
        for (auto& p : findRecordProblems(r, reader.recordsRead(), reader.name()))
            problems.push_back(std::move(p));
    if (chunk.set)
        for (auto& p : checkChunk(*chunk.set, reader.name()))
            problems.push_back(std::move(p));
    return problems;
}

// The names a module may not take: those of the folder's own files.
bool reservedName(const std::string& name) {
    for (const char* page : PageFiles)
        if (name == page) return true;
    for (const char* program : ProgramFiles)
        if (name == program || name == std::string(program) + ".gz") return true;
    // The manifest and the piece folder share the output folder with the module, so a module under
    // either name would collide with them.
    return name == Manifest || name == PieceFolder;
}

// The module file a previous `vlt web` of this folder wrote, from its
// report.json, so that a new one under another name replaces it.
std::string previousModule(const fs::path& manifest) {
    std::ifstream in(manifest);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // This is a text search, not a JSON parser: it depends on the exact spelling and spacing
    // publishWeb writes, so the two must change together. A manifest with "module": null does not
    // match and gives "".
    const auto at = s.find("\"module\": {");
    if (at == std::string::npos) return "";
    const auto file = s.find("\"file\": \"", at);
    if (file == std::string::npos) return "";
    // Nine is the length of the search text "file": " with its quotes, colon and space, so `start`
    // is the first character of the name.
    const auto start = file + 9;
    const auto end = s.find('"', start);
    if (end == std::string::npos) return "";
    const std::string name = s.substr(start, end - start);
    // Only a plain name in this folder, never a path.
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name == "." || name == ".." || reservedName(name))
        return "";
    return name;
}

// gzip, as the page's DecompressionStream("gzip") reads it: no name, no time.
std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> bytes) {
    z_stream z{};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own format.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error("cannot start compressing (zlib)");
    // Room for the worst case, so that the single deflate call below can finish; there is no loop
    // to supply more output space.
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    const std::size_t size = out.size() - z.avail_out;
    // Released before the status is tested, so the throw below does not leak zlib's state.
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw Error("compressing failed (zlib)");
    out.resize(size);
    return out;
}

// The web player: `--player` when given, else the one of the build tree vlt
// was built in, else the installed one. Throws an Error naming where it
// looked when there is none.
fs::path findPlayer(const std::optional<fs::path>& given) {
    // A player named by the caller is used or refused; there is no falling back to another one,
    // which would hide a mistyped path.
    if (given) {
        if (!isPlayer(*given))
            throw Error(given->string() + ": not a web player: it needs index.html, page.js, "
                                          "vellorum.js and vellorum.wasm (each may be gzipped)");
        return *given;
    }
    std::vector<fs::path> tried;
    std::error_code e;
    const fs::path self = fs::read_symlink("/proc/self/exe", e);
    if (!e) {
        // A build tree: build/tools/vlt/vlt beside build/web (make web).
        const fs::path tree = self.parent_path().parent_path().parent_path();
        // From build/tools/vlt/vlt the three parents lead to build. The cache file there tells a
        // build tree from an installed program, whose third parent is some unrelated folder.
        if (fs::exists(tree / "CMakeCache.txt", e)) tried.push_back(tree / "web");
#ifdef VELLORUM_DATADIR_FROM_BINDIR
        // Installed: /usr/bin/vlt and /usr/share/vellorum/web.
        tried.push_back(
            (self.parent_path() / VELLORUM_DATADIR_FROM_BINDIR / "web").lexically_normal());
#endif
    }
#ifdef VELLORUM_DATADIR
    tried.emplace_back(fs::path(VELLORUM_DATADIR) / "web");
#endif
    // The order of `tried` is the order of preference: the first folder that holds a full player
    // wins.
    for (const fs::path& dir : tried)
        if (isPlayer(dir)) return dir;
    std::string where;
    for (const fs::path& dir : tried)
        where += (where.empty() ? "" : ", ") + dir.string();
    throw Error("no web player found (looked in " + (where.empty() ? "no folder" : where) +
                "): build one with 'make web', or name one with --player DIR");
}

} // namespace

WebFolder publishWeb(const WebOptions& options) {
    const fs::path player = findPlayer(options.player);

    PhotoFileReader reader(options.report);
    const StoredChunk chunk = readChunk(reader);
    const std::vector<std::string> problems = reportProblems(reader, chunk);
    if (!problems.empty()) {
        // The full list goes to the error stream, made printable first because it can carry file
        // names; the exception gives just the count.
        for (const std::string& p : problems)
            std::cerr << terminal::printable(p) << "\n";
        throw Error(options.report.string() + ": the program cannot show it as it is (" +
                    std::to_string(problems.size()) +
                    (problems.size() == 1 ? " problem" : " problems") +
                    ", as vlt check says); nothing was written");
    }

    // A module named by the caller comes first, then the one lying in the player's folder. With
    // neither, `module` stays empty and the manifest says null.
    std::optional<fs::path> module = options.module;
    if (!module) {
        std::error_code e;
        if (fs::is_regular_file(player / data::ModuleFileName, e))
            module = player / data::ModuleFileName;
    }
    std::string moduleName;
    std::vector<std::uint8_t> moduleBytes;
    if (module) {
        moduleName = module->filename().string();
        std::error_code e;
        if (!fs::is_regular_file(*module, e))
            throw Error(module->string() + ": not a module file (it is " +
                        (fs::exists(*module, e) ? "not a plain file" : "not there") + ")");
        if (reservedName(moduleName))
            throw Error(module->string() + ": the folder's own files have that name; give the " +
                        "module another");
        // Read into memory before the output folder is touched, so an unreadable or empty module
        // stops the run with nothing written.
        moduleBytes = readWhole(*module);
        if (moduleBytes.empty()) throw Error(module->string() + ": is empty, not a module");
    }

    const fs::path& out = options.output;
    std::error_code e;
    if (fs::exists(out, e) && !fs::is_directory(out, e))
        throw Error(out.string() + ": is not a folder");
    fs::create_directories(out, e);
    if (e) throw Error(out.string() + ": cannot make the folder: " + e.message());
    const fs::path pieces = out / PieceFolder;
    const bool published = fs::exists(out / Manifest, e);
    // The old piece folder is deleted further down, so one without a manifest beside it is taken
    // as someone else's and refused.
    if (fs::exists(pieces, e) && !published)
        throw Error(pieces.string() + " is in the way: it was not written by vlt web (there is " +
                    "no report.json beside it); choose another folder or move it");
    // Has to be read now, since the manifest is overwritten at the end.
    const std::string oldModule = published ? previousModule(out / Manifest) : "";

    // The pieces go into a fresh folder that replaces the old one whole.
    std::string pattern = (out / ".report-XXXXXX").string();
    // Made inside the output folder so that the later rename stays within one directory. mkdtemp
    // fills in the X's in place and gives access to the owner alone, which is why the mode is
    // widened after the rename.
    if (!::mkdtemp(pattern.data())) throw Error(out.string() + ": cannot write in it");
    const fs::path fresh = pattern;
    // Removes the temporary folder when an exception leaves the function. Errors are swallowed
    // because a destructor must not throw during unwinding.
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ignored;
            if (!path.empty()) fs::remove_all(path, ignored);
        }
    } cleanup{fresh};

    WebFolder folder;
    std::ostringstream list;
    const std::size_t records = reader.recordCount();
    // Packs one stretch of the report and adds its manifest entry. The offset, the size and the
    // checksum in the name refer to the uncompressed bytes; "packed" is the size of the file as
    // stored.
    auto piece = [&](const std::string& stem, std::uintmax_t offset, std::size_t size) {
        const std::vector<std::uint8_t> bytes = reader.readAt(offset, size);
        const std::vector<std::uint8_t> packed = gzip(bytes);
        // The content in the name: a browser's cached piece of an earlier
        // publish is never taken for one of this.
        const std::string name = stem + "-" + hex8(dataset::crc32(bytes)) + ".gz";
        writeOutput(fresh / name, packed);
        folder.packedBytes += packed.size();
        // The position is 0 until the first entry is written, so the separator goes between
        // entries and not before the first.
        list << (list.tellp() > 0 ? ",\n" : "")
             << "      {\"file\": " << json(std::string(PieceFolder) + "/" + name)
             << ", \"offset\": " << offset << ", \"bytes\": " << size
             << ", \"packed\": " << packed.size() << "}";
    };
    // Padding makes names sort in photo order: 999 photos run from 001 to 999, 1000 photos from
    // 0001 to 1000.
    const int digits = records >= 1000 ? 4 : 3;
    for (std::size_t n = 1; n <= records; ++n) {
        char stem[16];
        std::snprintf(stem, sizeof stem, "%0*zu", digits, n);
        // Photos are numbered from 1 but lie from byte 0, so photo 3 starts at 2 * RecordSize. The
        // cast widens the number before the multiplication.
        piece(stem, std::uintmax_t(n - 1) * RecordSize, RecordSize);
    }
    // The chunk is the tail of the file, so its offset is counted back from the end.
    if (chunk.bytes)
        piece("data", reader.size() - chunk.bytes, static_cast<std::size_t>(chunk.bytes));
    folder.photos = records;
    folder.chunk = chunk.bytes != 0;

    std::ostringstream manifest;
    manifest << "{\n  \"format\": 1,\n  \"program\": {";
    bool first = true;
    for (const char* name : PageFiles)
        writeOutput(out / name, readWhole(player / name));
    for (const char* name : ProgramFiles) {
        const std::string packedName = std::string(name) + ".gz";
        // A gzipped copy in the player is preferred and written unchanged; a plain one is
        // compressed here. Either way the output holds the .gz name.
        std::vector<std::uint8_t> packed = fs::is_regular_file(player / packedName, e)
                                               ? readWhole(player / packedName)
                                               : gzip(readWhole(player / name));
        writeOutput(out / packedName, packed);
        manifest << (first ? "" : ", ") << json(packedName) << ": " << packed.size();
        first = false;
    }
    manifest << "},\n  \"report\": {\n    \"name\": " << json(options.report.filename().string())
             << ",\n    \"bytes\": " << reader.size() << ",\n    \"pieces\": [\n"
             << list.str() << "\n    ]\n  },\n  \"module\": ";
    if (module) {
        writeOutput(out / moduleName, moduleBytes);
        manifest << "{\"name\": " << json(moduleName) << ", \"file\": " << json(moduleName)
                 << ", \"bytes\": " << moduleBytes.size() << "}";
        folder.module = moduleName;
    } else {
        manifest << "null";
    }
    manifest << "\n}\n";

    // The old pieces make way for the new, then the list that names them.
    if (fs::exists(pieces, e)) {
        // A directory cannot be renamed over one that still has files in it, so the old pieces
        // must go first.
        fs::remove_all(pieces, e);
        if (e) throw Error(pieces.string() + ": cannot replace it: " + e.message());
    }
    fs::rename(fresh, pieces, e);
    if (e) throw Error(pieces.string() + ": cannot put it in place: " + e.message());
    // Disarms the cleanup once the folder has its final name; before that, a failed rename still
    // gets the temporary folder removed.
    cleanup.path.clear();
    ::chmod(pieces.c_str(), 0755);
    const std::string text = manifest.str();
    writeOutput(out / Manifest,
                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // Done after the new manifest is in place, so the list no longer names the file being deleted.
    // A module with the same name was overwritten above and must stay. A failed removal is
    // ignored, as the published folder does not depend on it.
    if (!oldModule.empty() && oldModule != moduleName) fs::remove(out / oldModule, e);
    return folder;
}

} // namespace vlt
