/*
 * Checks that the files of each layer include only what a fixed table allows, and that the build
 * is set up to hold them to it. The table in rule() drives everything: checkBuild reads the
 * #include lines of the sources and of the layer folders, checkRoots compares the links in each
 * include root with the table, and checkCompileCommands looks at the include options each source
 * is compiled with. readSources supplies the source list that two of these take. Faults are
 * gathered as lines of text and the checks go on after one, so a single run can report many; an
 * empty list means the rule holds.
 */
#include "layer_rule.h"

#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace layers {

namespace {

// Maps a top folder to its layer; several folders may form one layer. Each layer named here must
// also be in rule(), because checkBuild uses the result of findLayer for these names without
// testing it for null. checkIncludesOf also uses the keys to recognise a header of ours written in
// brackets.
const std::map<std::string, std::string> LayerOfFolder = {
    {"shell", "program"},     {"photo", "program"},   {"textpages", "program"},
    {"platform", "platform"}, {"dataset", "dataset"}, {"host", "host"},
    {"lib", "lib"},
};

// The name is what a layer's list of libraries in rule() is compared with, so both must be spelled
// alike.
struct Library {
    std::string name;
    std::vector<std::string> headers; // as written in the brackets; * matches anything
};

const std::vector<Library> Libraries = {
    // format.h is the private header of libxmp's table of loaders, which the
    // web build's sound card replaces (platform/music_formats.c).
    {"libxmp", {"xmp.h", "format.h"}},
    {"SDL", {"SDL.h", "SDL_*.h", "SDL2/*"}},
    {"libpng", {"png.h", "pngconf.h", "libpng*/*"}},
    {"zlib", {"zlib.h", "zconf.h"}},
    {"X11", {"X11/*"}},
    {"xcb", {"xcb/*"}},
    {"Emscripten", {"emscripten.h", "emscripten/*"}},
    {"GoogleTest", {"gtest/*", "gmock/*"}},
    {"Google Benchmark", {"benchmark/*"}},
    {"libvips", {"vips/*"}},
    {"libjpeg", {"jpeglib.h", "jerror.h", "jconfig.h", "jmorecfg.h"}},
    {"libimagequant", {"libimagequant.h"}},
    // The drawer of a report's own art (dataset/art*.cpp).
    {"Cairo and Pango", {"cairo.h", "cairo-*.h", "pango/*", "fontconfig/*", "glib.h", "glib/*"}},
};

// The C library, POSIX and the compiler: there for every layer.
const std::set<std::string> SystemHeaders = {
    "assert.h",  "ctype.h",  "errno.h",   "fenv.h",    "float.h",   "inttypes.h", "limits.h",
    "locale.h",  "math.h",   "setjmp.h",  "signal.h",  "stdarg.h",  "stdbool.h",  "stddef.h",
    "stdint.h",  "stdio.h",  "stdlib.h",  "string.h",  "time.h",    "uchar.h",    "wchar.h",
    "wctype.h",  "dirent.h", "dlfcn.h",   "fcntl.h",   "fnmatch.h", "iconv.h",    "poll.h",
    "pthread.h", "sched.h",  "strings.h", "termios.h", "unistd.h",
};

bool isSystemHeader(const std::string& name) {
    // Names such as vector or string, with neither a dot nor a slash.
    if (name.find_first_of("./") == std::string::npos) return true; // the C++ library's
    if (SystemHeaders.contains(name) || name.starts_with("sys/")) return true;
    // The compiler's intrinsics headers, such as immintrin.h, when named without a folder.
    return name.find('/') == std::string::npos && name.ends_with("intrin.h");
}

const Library* libraryOf(const std::string& name) {
    for (const Library& library : Libraries)
        for (const std::string& pattern : library.headers)
            if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return &library;
    return nullptr;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string topFolder(const std::string& relative) {
    // Without a slash, find returns npos and the whole name comes back, so a file directly in the
    // tree counts as its own top folder and matches no layer.
    return relative.substr(0, relative.find('/'));
}

// `path` inside `tree`, as a relative path without . or ..; "" when outside.
std::string insideTree(const fs::path& tree, const fs::path& path) {
    // Both sides are made canonical first, so that links and .. are resolved before the
    // comparison; the weak form also accepts a path that does not exist yet.
    const fs::path relative =
        fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(tree));
    const std::string text = relative.generic_string();
    if (relative.empty() || text == "." || text.starts_with("..")) return "";
    return text;
}

bool exists(const fs::path& tree, const std::string& relative, const Texts& texts) {
    std::error_code error;
    // A file given in texts counts as present even if it is not on disk. The error_code form makes
    // a failed lookup a plain false instead of an exception.
    return texts.contains(relative) || fs::is_regular_file(tree / relative, error);
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isLayerFile(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".c";
}

// Takes each include through the same stages: read the name, refuse forms that cannot be followed
// or that leave the tree, find out whether it means a header of ours or one from outside, and
// compare that with the layer. A line yields at most one fault, since each branch that reports one
// moves on to the next line.
Faults checkIncludesOf(const fs::path& tree, const std::string& relative, const std::string& text,
                       const Layer& layer, const Texts& texts) {
    // Works on single lines and evaluates no conditions, so an include inside a false #if is held
    // to the rule too. Group 2 is whatever follows the directive.
    static const std::regex include(R"(^\s*#\s*include(_next)?\b\s*(.*)$)");
    // Group 2 is the name in brackets, group 3 the name in quotes; which of them matched tells the
    // two forms apart.
    static const std::regex written(R"re(^(<([^>]*)>|"([^"]*)"))re");
    Faults faults;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Spares most lines the much slower regex.
        if (line.find('#') == std::string::npos) continue;
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        auto fault = [&](const std::string& what) {
            faults.push_back(relative + ":" + std::to_string(number) + ": " + what);
        };
        const std::string rest = m[2];
        std::smatch w;
        // An include through a macro ends up here, since its text starts with neither a quote nor
        // a bracket.
        if (!std::regex_search(rest, w, written)) {
            fault("an #include the check cannot follow (" + rest +
                  "): name the header in quotes or brackets");
            continue;
        }
        const bool quoted = w[3].matched;
        const std::string name = quoted ? w[3].str() : w[2].str();
        const std::string shown = quoted ? "\"" + name + "\"" : "<" + name + ">";
        if (name.starts_with("/")) {
            fault("includes " + shown + " by an absolute path: " + layer.why);
            continue;
        }
        const fs::path path(name);
        // Compares whole path components, so a file name that merely contains two dots is not
        // refused.
        if (std::find(path.begin(), path.end(), "..") != path.end()) {
            fault("includes " + shown +
                  ", a path that climbs out with ..: write our headers from the root; " +
                  layer.why);
            continue;
        }
        std::string target;
        if (quoted) {
            // Where the compiler looks: beside the file first, then the root.
            const std::string beside =
                (fs::path(relative).parent_path() / path).lexically_normal().generic_string();
            // For host/a/b.cpp naming "c.h", beside is host/a/c.h. The path is normalised because
            // target is later compared as text with the entries of the table.
            if (exists(tree, beside, texts))
                target = beside;
            else if (exists(tree, name, texts))
                target = name;
            else {
                fault("includes " + shown +
                      ", which is no header of the tree: a library's header is written in "
                      "brackets, and " +
                      layer.why);
                continue;
            }
        } else {
            // Comes before the system and library tests, so that a header of ours in brackets is
            // reported for its form even when the layer may include it.
            if (LayerOfFolder.contains(topFolder(name)) || exists(tree, name, texts)) {
                fault("includes " + shown +
                      ", a header of ours in the system form: write it in quotes; " + layer.why);
                continue;
            }
            if (isSystemHeader(name)) continue;
            // Two different faults follow: a header that matches no pattern needs an entry in
            // Libraries, while one of a known library is refused because this layer's list does
            // not name that library.
            const Library* library = libraryOf(name);
            if (!library)
                fault("includes " + shown +
                      ", a header of no library the rule knows: name its library in "
                      "tests/layers/check/layer_rule.cpp");
            else if (!contains(layer.libraries, library->name))
                fault("includes " + shown + ", a header of " + library->name + ": " + layer.why);
            continue;
        }
        // A header passes if it is listed by its full path or lies in a folder the layer may see
        // whole.
        if (contains(layer.headers, target) || contains(layer.folders, topFolder(target))) continue;
        // Being in rootOnly does not permit the include; it only changes the message. For the
        // host, dataset/data.h gets this wording, while dataset/tables.h gets the plain one below.
        if (contains(layer.rootOnly, target))
            fault("includes " + target +
                  ", which is in its root only for the headers that need it: " + layer.why);
        else
            fault("includes " + target + ": " + layer.why);
    }
    return faults;
}

} // namespace

// Each entry gives the layer's name, the folders it sees whole, the single headers it sees
// besides, the headers that are in its root but not for its own use, its libraries, and the reason
// quoted in the faults. checkIncludesOf and checkRoots both read it, so a change here also changes
// which links the include roots must hold. The table is built once, on the first call, and lives
// until the program ends, which keeps the pointers from findLayer valid.
const std::vector<Layer>& rule() {
    static const std::vector<Layer> layers = {
        {"program",
         {"shell", "photo", "textpages"},
         {"platform/bios.h", "platform/diag.h", "platform/dos.h", "platform/music.h",
          "platform/vga.h", "platform/vga_ports.h", "dataset/data.h", "dataset/photo_record.h",
          "dataset/tables.h"},
         {},
         {},
         "the program sees only the stand-in PC's services (platform/{bios,diag,dos,music,vga,"
         "vga_ports}.h) and its data segment (dataset/{data,tables,photo_record}.h)"},
        {"platform",
         {"platform", "lib"},
         {},
         {},
         {"libxmp"},
         "platform/ knows nothing of the program, the data set or a host"},
        {"dataset",
         {"dataset", "lib"},
         {},
         {},
         {"Cairo and Pango"},
         "the data-set module stands on nothing of ours but lib/"},
        {"host",
         {"host", "platform", "lib"},
         {"shell/program.h", "dataset/loader.h", "dataset/data_set.h", "dataset/photo_record.h"},
         {"dataset/data.h"},
         {"SDL", "X11", "xcb", "Emscripten"},
         "a host sees the platform, the loader's side of the data set (dataset/{loader,data_set,"
         "photo_record}.h) and of the program only shell/program.h"},
        {"lib", {"lib"}, {}, {}, {"libpng", "zlib"}, "lib/ stands on nothing of ours"},
    };
    return layers;
}

// Returns null for an unknown name. Layer names from the source list can be unknown, and
// checkBuild reports those.
const Layer* findLayer(const std::string& name) {
    for (const Layer& layer : rule())
        if (layer.name == name) return &layer;
    return nullptr;
}

std::string layerOfFile(const std::string& relative) {
    const auto found = LayerOfFolder.find(topFolder(relative));
    // The empty string stands for no layer; no entry of rule() has that name.
    return found == LayerOfFolder.end() ? "" : found->second;
}

// Works in three passes: the listed sources, then the files on disk in the layer folders, then the
// files that exist only in texts. A listed source that is not generated is only tested for lying
// in the right folder, because the second pass reads its includes; reading them in both would
// report each fault twice.
Faults checkBuild(const fs::path& tree, const std::vector<Source>& sources, bool generatedToo,
                  const Texts& texts) {
    Faults faults;
    auto check = [&](const fs::path& file, const std::string& shown, const Layer& layer) {
        // An entry in texts replaces what is on disk, so a changed file can be checked without
        // writing it.
        const auto text = texts.find(shown);
        const Faults found = checkIncludesOf(
            tree, shown, text != texts.end() ? text->second : readText(file), layer, texts);
        faults.insert(faults.end(), found.begin(), found.end());
    };
    for (const Source& source : sources) {
        const Layer* layer = findLayer(source.layer);
        // Empty for a file outside the tree, which is then a fault unless the source is generated.
        // A file in shell/ listed under host is reported as compiled as host but lying in shell/.
        const std::string relative = insideTree(tree, source.file);
        if (!layer) {
            faults.push_back(source.file.string() + ": compiled in a layer the rule has not (" +
                             source.layer + ")");
        } else if (source.generated) {
            // A generated file may not have been made yet; it is then passed over unless the
            // caller asks for it.
            if (generatedToo || fs::exists(source.file))
                check(source.file, source.file.string(), *layer);
        } else if (relative.empty() || layerOfFile(relative) != layer->name) {
            // Its includes are checked with the rest of its folder below.
            faults.push_back(
                (relative.empty() ? source.file.string() : relative) + ": compiled as " +
                layer->name + " but lies in " +
                (relative.empty() ? "no folder of the tree" : topFolder(relative) + "/"));
        }
    }
    // Walks the folders instead of relying on the source list, so that headers, and sources no
    // build lists, are checked as well.
    for (const auto& [folder, layerName] : LayerOfFolder) {
        if (!fs::is_directory(tree / folder)) continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(tree / folder))
            if (entry.is_regular_file() && isLayerFile(entry.path())) files.push_back(entry.path());
        // The order of directory iteration is unspecified; sorting keeps the report the same from
        // run to run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            check(file, file.lexically_relative(tree).generic_string(), *findLayer(layerName));
    }
    // Only files missing from disk are taken here, since the walk above has already checked the
    // others with their replaced text. Entries outside the layer folders are skipped, as findLayer
    // gives null for them.
    for (const auto& [relative, text] : texts)
        if (!fs::exists(tree / relative) && isLayerFile(relative) &&
            findLayer(layerOfFile(relative)))
            check(tree / relative, relative, *findLayer(layerOfFile(relative)));
    return faults;
}

Faults checkTree(const fs::path& tree) {
    // With an empty source list only the walk over the folders is left.
    return checkBuild(tree, {}, false);
}

// Compares each layer's include root with the table in both directions: a missing entry would
// break an include that is allowed, and an extra one would let the compiler find a header the
// layer must not see.
Faults checkRoots(const fs::path& tree, const fs::path& roots) {
    Faults faults;
    for (const Layer& layer : rule()) {
        const fs::path root = roots / layer.name;
        const std::string shown = (fs::path(roots.filename()) / layer.name).generic_string();
        if (!fs::is_directory(root)) {
            faults.push_back(shown + ": the layer has no include root");
            continue;
        }
        // Mixes folder names and header paths, since a root links a folder as a whole but a single
        // header by itself: for the platform layer lib is one entry, for the program
        // platform/bios.h is one.
        std::set<std::string> expected(layer.folders.begin(), layer.folders.end());
        expected.insert(layer.headers.begin(), layer.headers.end());
        expected.insert(layer.rootOnly.begin(), layer.rootOnly.end());
        std::set<std::string> found;
        // The iterator does not follow links to directories by default, so a linked folder appears
        // as one entry and its contents are not listed. Real directories are entered, which is how
        // the links to single headers are reached.
        for (auto it = fs::recursive_directory_iterator(root);
             it != fs::recursive_directory_iterator(); ++it) {
            const std::string relative = it->path().lexically_relative(root).generic_string();
            // Must be tested before is_directory, which follows links: a link to a folder would
            // otherwise pass as a plain directory and never enter found.
            if (it->is_symlink()) {
                found.insert(relative);
                const fs::path target = fs::read_symlink(it->path());
                // With the error_code form a dangling link compares as not equivalent and becomes
                // a fault instead of an exception.
                std::error_code error;
                if (!fs::equivalent(target, tree / relative, error))
                    faults.push_back(shown + "/" + relative + ": links to " + target.string() +
                                     ", not to the tree's " + relative);
            } else if (!it->is_directory()) {
                faults.push_back(
                    shown + "/" + relative +
                    ": a file of the root's own; a root holds only links into the tree");
            }
        }
        for (const std::string& entry : expected)
            if (!found.contains(entry))
                faults.push_back(shown + ": lacks " + entry + ", which the rule gives the layer");
        for (const std::string& entry : found)
            if (!expected.contains(entry))
                faults.push_back(shown + ": holds " + entry + ": " + layer.why);
    }
    return faults;
}

namespace {

// Just enough JSON for compile_commands.json: an array of objects whose
// string members are kept; other values are skipped.
class CommandsReader {
  public:
    // Keeps only a reference, so the text must outlive the reader.
    explicit CommandsReader(const std::string& text) : text_(text) {}

    // Returns false at the first thing it cannot read, and entries may then hold the objects read
    // so far. Each helper expects at_ on the first character of its item and leaves it just after,
    // except skipValue, which stops on the delimiter.
    bool read(std::vector<std::map<std::string, std::string>>& entries) {
        space();
        if (!take('[')) return false;
        space();
        if (take(']')) return true;
        do {
            std::map<std::string, std::string> entry;
            space();
            if (!object(entry)) return false;
            entries.push_back(std::move(entry));
            space();
        } while (take(','));
        return take(']');
    }

  private:
    bool object(std::map<std::string, std::string>& members) {
        if (!take('{')) return false;
        space();
        if (take('}')) return true;
        do {
            std::string key, value;
            space();
            if (!string(key)) return false;
            space();
            if (!take(':')) return false;
            space();
            if (peek() == '"') {
                if (!string(value)) return false;
                // If a key is repeated, the last value is kept.
                members[key] = value;
            } else if (!skipValue()) {
                return false;
            }
            space();
        } while (take(','));
        return take('}');
    }

    // Passes over a value that is not a string and stops before the comma or bracket that ends it,
    // which object then reads. For [1,{"a":2}], the depth goes 1, 2, 1, 0 and the scan stops at
    // the last comma. Text that runs out first gives false.
    bool skipValue() {
        int depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            // Strings are read whole, so that brackets and commas inside them do not count.
            if (c == '"') {
                std::string ignored;
                if (!string(ignored)) return false;
                continue;
            }
            if (depth == 0 && (c == ',' || c == '}' || c == ']')) return true;
            if (c == '[' || c == '{') ++depth;
            if (c == ']' || c == '}') --depth;
            ++at_;
        }
        return false;
    }

    bool string(std::string& out) {
        if (!take('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                return false; // CMake writes none for our paths
            default:
                out += e;
            }
        }
        return false;
    }

    void space() {
        // The cast matters: isspace is undefined for negative values, which a plain char can have
        // for bytes above 7Fh.
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }
    // The '\0' at the end of the text lets take fail there without a bounds test of its own.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// A command line split as the shell would: blanks apart, quotes and
// backslashes kept together.
std::vector<std::string> splitCommand(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        // Inside single quotes a backslash is an ordinary character; inside double quotes it
        // yields the character after it.
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < command.size())
                word += command[++i];
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < command.size()) {
            word += command[++i];
            inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to close it.
    if (inWord) words.push_back(word);
    return words;
}

} // namespace

// Looks up each listed source among the compile commands and goes through its include options. The
// layer's own root must be there, given by -I or -iquote; any other directory given that way is a
// fault wherever it lies, while the remaining options are faults only when they reach into the
// tree.
Faults checkCompileCommands(const fs::path& tree, const fs::path& roots,
                            const std::vector<Source>& sources, const std::string& json) {
    std::vector<std::map<std::string, std::string>> entries;
    if (!CommandsReader(json).read(entries))
        return {"compile_commands.json: not the JSON CMake writes"};
    // Keyed by canonical path, so that different spellings of one file meet. The values point into
    // entries, which must not change from here on. If a file is compiled more than once, the last
    // entry counts.
    std::map<fs::path, const std::map<std::string, std::string>*> byFile;
    for (const auto& entry : entries) {
        if (!entry.contains("file") || !entry.contains("command")) continue;
        fs::path file = entry.at("file");
        if (file.is_relative() && entry.contains("directory")) file = entry.at("directory") / file;
        byFile[fs::weakly_canonical(file)] = &entry;
    }
    const fs::path canonicalTree = fs::weakly_canonical(tree);
    Faults faults;
    for (const Source& source : sources) {
        const std::string ext = source.file.extension().string();
        // Headers may be listed as sources but have no compile command of their own.
        if (ext != ".cpp" && ext != ".c") continue;
        const std::string relative = insideTree(tree, source.file);
        const std::string shown = relative.empty() ? source.file.string() : relative;
        const auto found = byFile.find(fs::weakly_canonical(source.file));
        if (found == byFile.end()) {
            faults.push_back(shown + ": listed as a source of " + source.layer +
                             " but not among the build's compile commands");
            continue;
        }
        const auto& entry = *found->second;
        const fs::path directory =
            entry.contains("directory") ? fs::path(entry.at("directory")) : fs::path();
        const fs::path root = fs::weakly_canonical(roots / source.layer);
        const std::vector<std::string> words = splitCommand(entry.at("command"));
        bool hasRoot = false;
        // The value of -I may be joined to it or be the next word; in the second case the inner
        // ++i steps over the value, so that it is not read as an option itself.
        for (size_t i = 0; i < words.size(); ++i) {
            static const std::vector<std::string> pathOptions = {"-I", "-iquote", "-isystem",
                                                                 "-idirafter", "-include"};
            std::string option, value;
            for (const std::string& o : pathOptions) {
                if (words[i] == o && i + 1 < words.size()) {
                    option = o;
                    value = words[++i];
                } else if (o == "-I" && words[i].starts_with(o) && words[i].size() > o.size()) {
                    option = o;
                    value = words[i].substr(o.size());
                }
                if (!option.empty()) break;
            }
            if (option.empty()) continue;
            fs::path path(value);
            // The compiler resolves relative paths against the directory of the entry, not against
            // the one this check runs in.
            if (path.is_relative()) path = directory / path;
            // A header forced in by a bare name is found as an include is.
            if (option == "-include" && fs::path(value).is_relative() && !fs::exists(path))
                continue;
            path = fs::weakly_canonical(path);
            const bool inTree = !insideTree(canonicalTree, path).empty();
            if ((option == "-I" || option == "-iquote") && path == root) {
                hasRoot = true;
            } else if (option == "-I" || option == "-iquote") {
                faults.push_back(shown + ": compiled with " + option + " " + value +
                                 ", besides its layer's root " + (roots / source.layer).string());
            } else if (inTree) {
                faults.push_back(shown + ": compiled with " + option + " " + value +
                                 ", which reaches into the tree past its layer's root");
            }
        }
        if (!hasRoot)
            faults.push_back(shown + ": compiled without its layer's root " +
                             (roots / source.layer).string());
    }
    return faults;
}

// Each line holds a layer, a tab and a file, with an optional last field for generated files.
// Results are appended to sources, and those of earlier lines stay there when a later line fails.
// Empty lines are skipped but counted, so the number in the error is the real line.
bool readSources(const fs::path& list, std::vector<Source>& sources, std::string& error) {
    std::ifstream in(list);
    if (!in) {
        error = list.string() + ": cannot be read";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            error = list.string() + ":" + std::to_string(number) + ": not 'layer<TAB>file'";
            return false;
        }
        std::string file = line.substr(tab + 1);
        // "lib<TAB>out/a.c<TAB>generated" gives the layer lib, the file out/a.c and generated
        // true: the suffix is cut off together with its tab.
        const bool generated = file.ends_with("\tgenerated");
        if (generated) file.resize(file.size() - std::string("\tgenerated").size());
        sources.push_back({line.substr(0, tab), file, generated});
    }
    return true;
}

} // namespace layers
