// The layer rule (tests/layers/check/layer_rule.h) on the tree, on the
// sources of every build (native, web, fuzz: the lists cmake/layers.cmake
// writes for each), on this build's include roots and compile commands, and
// on every form a wrong include can take, in a file of each build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "layer_rule.h"
#include "support/case_names.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;
using layers::Faults;
using layers::Source;

namespace {

// Each name picks the list sources-NAME.txt and also becomes part of a test name, so it must
// consist of letters, digits or underscores.
const char* const Builds[] = {"native", "web", "fuzz"};

// Returns the sources of one build. A failed read is recorded with EXPECT, since ASSERT cannot be
// used in a function that returns a value, so a caller goes on with whatever was read and has to
// judge an empty list itself.
std::vector<Source> sourcesOf(const std::string& build) {
    std::vector<Source> sources;
    std::string error;
    // For "native" this reads layers/sources-native.txt in the build folder, the same layers
    // folder that holds the include roots.
    const bool read = layers::readSources(
        fs::path(VELLORUM_BINARY_DIR) / "layers" / ("sources-" + build + ".txt"), sources, error);
    EXPECT_TRUE(read) << error;
    return sources;
}

// Joins the faults one to a line for a failure message; no faults give an empty string.
std::string lines(const Faults& faults) {
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    return all;
}

// A scratch folder of this test's own, to lay a small tree out in.
struct Scratch {
    // Must stay declared before path: members are initialised in the order of their declaration,
    // and path is taken from this one.
    test::ScratchDirectory directory;
    const fs::path path = directory.path();
    // Writes a file below the scratch folder and makes the folders above it first, so a caller can
    // name a nested path at once. It is const because it changes the disk and not the object,
    // which lets the cases work on a const Scratch&. The default text is enough for a header that
    // has to exist but is not read for its contents.
    void write(const std::string& relative, const std::string& text = "#pragma once\n") const {
        fs::create_directories((path / relative).parent_path());
        test::writeText(path / relative, text);
    }
};

// Goes by the folders alone and needs no list of sources, so it also covers a file that no build
// has listed.
TEST(LayerRule, TheTreeKeepsIt) {
    const Faults faults = layers::checkTree(VELLORUM_SOURCE_DIR);
    EXPECT_TRUE(faults.empty()) << lines(faults);
}

class EveryBuild : public ::testing::TestWithParam<const char*> {};

// Generated sources included: this build has written them, and the others
// run the same generators.
TEST_P(EveryBuild, KeepsTheRule) {
    const std::vector<Source> sources = sourcesOf(GetParam());
    // With an empty list the check of where each source lies would pass without having looked at
    // anything.
    ASSERT_FALSE(sources.empty());
    const Faults faults = layers::checkBuild(VELLORUM_SOURCE_DIR, sources, true);
    EXPECT_TRUE(faults.empty()) << lines(faults);
}

INSTANTIATE_TEST_SUITE_P(Builds, EveryBuild, ::testing::ValuesIn(Builds),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Names the tests after the build, as in
                             // Builds/EveryBuild.KeepsTheRule/web; without this gtest would number
                             // them 0, 1 and 2.
                             return std::string(info.param);
                         });

TEST(LayerRule, ThisBuildHasTheRootsOfTheRule) {
    const Faults faults =
        layers::checkRoots(VELLORUM_SOURCE_DIR, fs::path(VELLORUM_BINARY_DIR) / "layers");
    EXPECT_TRUE(faults.empty()) << lines(faults);
}

// Compares the commands of the build that this test runs in with the list called "native", so the
// two have to describe the same build.
TEST(LayerRule, ThisBuildCompilesEachLayerInItsRootAlone) {
    const std::string json =
        test::readText(fs::path(VELLORUM_BINARY_DIR) / "compile_commands.json");
    // Stops here on an empty text, so that the missing commands are named as the cause rather than
    // whatever the check would make of them.
    ASSERT_FALSE(json.empty());
    const Faults faults = layers::checkCompileCommands(
        VELLORUM_SOURCE_DIR, fs::path(VELLORUM_BINARY_DIR) / "layers", sourcesOf("native"), json);
    EXPECT_TRUE(faults.empty()) << lines(faults);
}

// One include in a file of the tree that a build checks: the file's text is
// replaced by a comment, a standard header and the include, on line 3.
struct IncludeCase {
    // Unique within the table: it is joined to the build's name to make the name of a test, and
    // gtest refuses two tests of one name.
    const char* name;
    // Relative to the tree and written with '/'. It does three jobs: its top folder gives the
    // layer, its extension decides how a build is matched to it, and it is the key under which the
    // replaced text is handed to checkBuild.
    const char* file;
    // The whole directive as it would stand in the file, so that odd spacing and other forms, such
    // as #include_next, can be tried too.
    const char* line;
    bool refused;
};

// Permission and form are tried apart. The program may see platform/vga.h, so the quoted name
// passes, yet "../platform/vga.h" and <platform/vga.h> are refused for the same header. Likewise
// <xmp.h> passes in platform/music_card.cpp and is refused in shell/startup.cpp. A new row needs a
// file that at least one build checks, or EveryCaseRunsInABuild fails.
const IncludeCase IncludeCases[] = {
    // The program: its own folders, the PC's services, its data segment.
    {"ProgramOfThePlatform", "shell/menu.cpp", "#include \"platform/vga.h\"", false},
    {"ProgramOfItsDataSegment", "shell/menu.cpp", "#include \"dataset/tables.h\"", false},
    {"ProgramAcrossItself", "shell/menu.cpp", "#include \"photo/photo.h\"", false},
    {"ProgramOfTheSystem", "shell/menu.cpp", "#include <sys/stat.h>", false},
    {"ProgramOfTheMachine", "shell/menu.cpp", "#include \"platform/machine.h\"", true},
    {"ProgramOfTheModel", "photo/photo.h", "#  include \"platform/vga_model.h\"", true},
    {"ProgramOfTheSoundCard", "textpages/textpages.h", "#include \"platform/music_card.h\"", true},
    {"ProgramOfTheDataSetInMemory", "photo/photo.h", "#include \"dataset/data_set.h\"", true},
    {"ProgramOfTheLoader", "shell/menu.cpp", "#include \"dataset/loader.h\"", true},
    {"ProgramOfTheHost", "shell/menu.cpp", "#include \"host/options.h\"", true},
    {"ProgramOfALibrary", "shell/menu.cpp", "#include \"lib/file_names.h\"", true},
    {"ProgramOfATool", "shell/menu.cpp", "#include \"tools/vlt/record.h\"", true},
    {"ProgramOfTheTests", "shell/menu.cpp", "#include \"tests/support/test_host.h\"", true},
    {"ProgramByARelativePath", "shell/menu.cpp", "#include \"../platform/machine.h\"", true},
    {"ProgramOfItsOwnByARelativePath", "shell/menu.cpp", "#include \"../platform/vga.h\"", true},
    {"ProgramOfOursInTheSystemForm", "shell/menu.cpp", "#include <platform/machine.h>", true},
    {"ProgramOfItsOwnInTheSystemForm", "shell/menu.cpp", "#include <platform/vga.h>", true},
    {"ProgramOfTheMusicPlayer", "shell/startup.cpp", "#include <xmp.h>", true},
    {"ProgramOfTheMusicPlayerQuoted", "shell/startup.cpp", "#include \"xmp.h\"", true},
    {"ProgramOfAnAbsolutePath", "shell/startup.cpp", "#include \"/usr/include/xmp.h\"", true},
    {"ProgramOfSdl", "shell/menu.cpp", "#include <SDL.h>", true},
    {"ProgramOfSdlByItsFolder", "shell/menu.cpp", "#include <SDL2/SDL.h>", true},
    {"ProgramOfPng", "photo/photo_file.cpp", "#include <png.h>", true},
    {"ProgramOfPngByItsFolder", "photo/photo_file.cpp", "#include <libpng16/png.h>", true},
    {"ProgramOfAnUnknownLibrary", "shell/menu.cpp", "#include <boost/format.hpp>", true},
    {"ProgramOfAComputedHeader", "shell/menu.cpp", "#include PROGRAM_HEADER", true},
    {"ProgramOfTheNextHeader", "shell/menu.cpp", "#include_next <platform/vga.h>", true},
    // The stand-in PC: itself, lib/ and libxmp.
    {"PlatformOwnHeader", "platform/vga.cpp", "#include \"platform/vga_model.h\"", false},
    {"PlatformBesideItself", "platform/vga.cpp", "#include \"vga_model.h\"", false},
    {"PlatformOfALibrary", "platform/dos.cpp", "#include \"lib/file_names.h\"", false},
    {"PlatformOfTheMusicPlayer", "platform/music_card.cpp", "#include <xmp.h>", false},
    {"PlatformOfTheProgram", "platform/vga.cpp", "#include \"shell/shell.h\"", true},
    {"PlatformHeaderOfTheProgram", "platform/vga.h", "#include \"shell/program.h\"", true},
    {"PlatformOfTheHost", "platform/vga.cpp", "#include \"host/options.h\"", true},
    {"PlatformOfTheDataSet", "platform/dos.cpp", "#include \"dataset/data.h\"", true},
    {"PlatformOfTheDataSetByARelativePath", "platform/dos.cpp", "#include \"../dataset/data.h\"",
     true},
    {"PlatformOfSdl", "platform/vga.cpp", "#include <SDL.h>", true},
    {"PlatformOfPng", "platform/vga.cpp", "#include <png.h>", true},
    {"PlatformCOfLibxmpsTable", "platform/music_formats.c", "#include <format.h>", false},
    {"PlatformCOfTheProgram", "platform/music_formats.c", "#include \"shell/program.h\"", true},
    {"PlatformCOfLibxmpsTableQuoted", "platform/music_formats.c", "#include \"format.h\"", true},
    {"PlatformCOfSdl", "platform/music_formats.c", "#include <SDL.h>", true},
    // The data-set module: itself and lib/.
    {"DataSetOfALibrary", "dataset/images.cpp", "#include \"lib/png_io.h\"", false},
    {"DataSetOfThePlatform", "dataset/chunk.cpp", "#include \"platform/vga.h\"", true},
    {"DataSetOfTheProgram", "dataset/install.cpp", "#include \"shell/program.h\"", true},
    {"DataSetOfPng", "dataset/chunk.cpp", "#include <png.h>", true},
    // The hosts: the platform, the loader's side, shell/program.h.
    {"HostOfThePlatform", "host/pc_keys.cpp", "#include \"platform/machine.h\"", false},
    {"HostOfTheEntryPoints", "host/pc_keys.cpp", "#include \"shell/program.h\"", false},
    {"HostOfTheLoader", "host/pc_keys.cpp", "#include \"dataset/loader.h\"", false},
    {"HostOfALibrary", "host/window_host.cpp", "#include \"lib/png_io.h\"", false},
    {"HostOfSdl", "host/window_host.cpp", "#include <SDL.h>", false},
    {"HostOfTheProgramInsides", "host/pc_keys.cpp", "#include \"shell/shell.h\"", true},
    {"HostOfAPhotoHeader", "host/window_host.cpp", "#include \"photo/photo.h\"", true},
    {"HostOfTheDataSegment", "host/pc_keys.cpp", "#include \"dataset/data.h\"", true},
    {"HostOfTheReader", "host/window_host.cpp", "#include \"dataset/folder.h\"", true},
    {"HostOfTheMusicPlayer", "host/window_host.cpp", "#include <xmp.h>", true},
    {"HostOfTheTests", "host/window_host.cpp", "#include \"tests/support/test_host.h\"", true},
    {"PageOfItsHostBeside", "host/web/web_main.cpp", "#include \"web_host.h\"", false},
    {"PageOfEmscripten", "host/web/web_main.cpp", "#include <emscripten.h>", false},
    {"PageOfTheTables", "host/web/web_main.cpp", "#include \"dataset/tables.h\"", true},
    {"PageOfTheMusicPlayer", "host/web/web_main.cpp", "#include <xmp.h>", true},
    {"PageOfLibxmpsTable", "host/web/web_main.cpp", "#include <format.h>", true},
    {"PageOfLibxmpsTableQuoted", "host/web/web_main.cpp", "#include \"format.h\"", true},
    {"PageOfTheProgramByARelativePath", "host/web/web_main.cpp", "#include \"../../shell/shell.h\"",
     true},
    {"PageHeaderOfTheProgram", "host/web/web_host.h", "#include \"shell/shell.h\"", true},
    // lib/: itself, libpng and zlib.
    {"LibraryOfPng", "lib/png_io.cpp", "#include <png.h>", false},
    {"LibraryOfTheHost", "lib/file_names.cpp", "#include \"host/options.h\"", true},
    {"LibraryOfThePlatform", "lib/file_names.cpp", "#include \"platform/dos.h\"", true},
    {"LibraryOfSdl", "lib/file_names.cpp", "#include <SDL.h>", true},
    {"LibraryOfTheMusicPlayer", "lib/file_names.cpp", "#include <xmp.h>", true},
};

// One row of the table paired with one build. It holds its own copy of the build's sources,
// because gtest keeps the parameters until the tests run, long after the loop that made them has
// ended.
struct BuildCase {
    std::string build;
    IncludeCase include;
    std::vector<Source> sources;
    std::string name;
    // gtest finds this by argument-dependent lookup and prints the name in its messages instead of
    // the bytes of the object.
    friend void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }
};

// Each case in each build that checks its file: a source the build compiles,
// or a header of a layer it compiles.
std::vector<BuildCase> buildCases() {
    // Runs while gtest registers the parameterized tests, before the first test starts, so the
    // lists of sources must already be written when the program is launched.
    std::vector<BuildCase> cases;
    for (const char* build : Builds) {
        std::vector<Source> sources;
        std::string error;
        // The result is not looked at here. A list that yields no sources gives this build no
        // cases, and KeepsTheRule reports the failed read, since it reads the same list through
        // sourcesOf.
        layers::readSources(fs::path(VELLORUM_BINARY_DIR) / "layers" /
                                ("sources-" + std::string(build) + ".txt"),
                            sources, error);
        for (const IncludeCase& c : IncludeCases) {
            const fs::path file = fs::path(VELLORUM_SOURCE_DIR) / c.file;
            // The top folder decides, so "platform/vga.h" gives platform and "host/web/web_host.h"
            // gives host.
            const std::string layer = layers::layerOfFile(c.file);
            // Lists name sources and not headers, so the two are matched differently. A header
            // such as platform/vga.h counts as checked in a build with at least one source of the
            // platform layer; shell/menu.cpp counts only where the list holds that very file.
            const bool checked = std::any_of(sources.begin(), sources.end(), [&](const Source& s) {
                // Selects the overload of fs::equivalent that does not throw. If the comparison
                // fails, for example because neither path exists, it returns false and the source
                // simply does not match.
                std::error_code ignored;
                return file.extension() == ".h" ? s.layer == layer
                                                : fs::equivalent(s.file, file, ignored);
            });
            // Where the native list has shell/menu.cpp, the row ProgramOfSdl becomes
            // native_ProgramOfSdl. One row can give up to three tests, one for each build.
            if (checked) cases.push_back({build, c, sources, std::string(build) + "_" + c.name});
        }
    }
    return cases;
}

class AnInclude : public ::testing::TestWithParam<BuildCase> {};

TEST_P(AnInclude, InAFileTheBuildChecks) {
    const BuildCase& c = GetParam();
    const std::string file = c.include.file;
    const Faults faults = layers::checkBuild(
        VELLORUM_SOURCE_DIR, c.sources, true,
        {{file, std::string("// a file\n#include <cstdint>\n") + c.include.line + "\n"}});
    // checkBuild looks at the whole build, so faults of other files are dropped here and left to
    // KeepsTheRule. The colon in the prefix ends the file name, and it fits both forms of a fault,
    // with a line number and without.
    Faults ofTheCase;
    for (const std::string& f : faults)
        if (f.starts_with(file + ":")) ofTheCase.push_back(f);
    if (c.include.refused) {
        // Must be an ASSERT, as the next line reads the first element. The exact count also shows
        // that the two filler lines raise nothing and that one wrong include is reported once.
        ASSERT_EQ(ofTheCase.size(), 1u) << lines(ofTheCase);
        // For shell/menu.cpp the fault has to begin with "shell/menu.cpp:3: ", which proves that
        // the checker counts lines from 1.
        EXPECT_TRUE(ofTheCase[0].starts_with(file + ":3: ")) << ofTheCase[0];
    } else {
        EXPECT_TRUE(ofTheCase.empty()) << lines(ofTheCase);
    }
}

// ValuesIn copies the vector, so the temporary that buildCases returns need not outlive this
// statement.
INSTANTIATE_TEST_SUITE_P(Builds, AnInclude, ::testing::ValuesIn(buildCases()), test::caseName);

// buildCases silently leaves out a row whose file no list matches, for instance after a rename.
// This test turns such a lost row into a failure.
TEST(LayerRule, EveryCaseRunsInABuild) {
    const std::vector<BuildCase> cases = buildCases();
    // The names are compared as pointers, not as text. That works because a BuildCase copies its
    // row together with the row's pointer, so both sides point at the same literal.
    for (const IncludeCase& c : IncludeCases)
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                                [&](const BuildCase& b) { return b.include.name == c.name; }))
            << c.name << ": " << c.file << " is checked by no build";
}

// A source listed for a layer that lies in another layer's folder.
TEST(LayerRule, ASourceCompiledInAnotherLayerIsRefused) {
    const fs::path tree = VELLORUM_SOURCE_DIR;
    // The file is real and belongs to host; just the layer given with it is wrong.
    const Faults faults = layers::checkBuild(tree, {{"program", tree / "host/pc_keys.cpp"}}, true);
    // Searches for the fault instead of expecting it alone, because checkBuild also goes through
    // the files of the layers' folders. The message has to match in full here, not by its
    // beginning.
    EXPECT_NE(std::find(faults.begin(), faults.end(),
                        "host/pc_keys.cpp: compiled as program but lies in host/"),
              faults.end())
        << lines(faults);
}

// A tree and the roots of a build as cmake/layers.cmake makes them, and one
// change to them.
struct RootCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; they get what they
    // need from the Scratch. It is called once the roots are complete.
    void (*change)(const Scratch&);
    // The beginning of the expected fault; the rest of the message may vary.
    const char* fault; // "" for none
    friend void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }
};

// Puts a link named entry into a layer's root, pointing to the same path in the scratch tree
// unless another is given. With entry "platform/vga.h" and to "platform/machine.h", the root of
// program shows vga.h but leads to machine.h.
void linkInto(const Scratch& s, const std::string& root, const std::string& entry,
              const std::string& to = "") {
    const fs::path link = s.path / "build/layers" / root / entry;
    // A single header needs a real folder above its link: in the root of host, shell is a folder
    // that holds the link program.h, while platform is itself a link.
    fs::create_directories(link.parent_path());
    // Throws if something of that name is already there, so a case that replaces a link has to
    // remove the old one first.
    fs::create_symlink(s.path / (to.empty() ? entry : to), link);
}

// Builds the layout from layers::rule() itself, so it follows a change of the rule without an edit
// here. Layers may share folders and headers: creating a folder again does no harm, and a shared
// header is written again with the same text.
void makeRoots(const Scratch& s) {
    for (const layers::Layer& layer : layers::rule()) {
        for (const std::string& folder : layer.folders)
            fs::create_directories(s.path / folder);
        fs::create_directories(s.path / "build/layers" / layer.name);
        for (const std::string& folder : layer.folders)
            linkInto(s, layer.name, folder);
        // Both lists are linked, because a root must also hold the headers that an allowed header
        // includes, even though the layer may not include them itself.
        for (const auto* list : {&layer.headers, &layer.rootOnly})
            for (const std::string& header : *list) {
                s.write(header);
                linkInto(s, layer.name, header);
            }
    }
    // Not among the program's headers, but it has to exist in the tree for the cases that link it
    // into that layer's root or force it into a compile command.
    s.write("platform/machine.h");
}

// The first row proves that the untouched layout passes; without it, a fault in the layout itself
// could be taken for the effect of a change.
const RootCase RootCases[] = {
    {"AsTheRuleHasThem", [](const Scratch&) {}, ""},
    {"WithAHeaderTooMany", [](const Scratch& s) { linkInto(s, "program", "platform/machine.h"); },
     "layers/program: holds platform/machine.h: "},
    {"WithAFolderForAHeader",
     [](const Scratch& s) {
         // Removes the folder of header links, not the headers they lead to, and clears the name
         // for a single link to the whole of platform/.
         fs::remove_all(s.path / "build/layers/program/platform");
         linkInto(s, "program", "platform");
     },
     "layers/program: holds platform: "},
    {"WithoutAHeader",
     [](const Scratch& s) { fs::remove(s.path / "build/layers/host/shell/program.h"); },
     "layers/host: lacks shell/program.h, which the rule gives the layer"},
    {"WithAFileOfItsOwn", [](const Scratch& s) { s.write("build/layers/lib/extra.h"); },
     "layers/lib/extra.h: a file of the root's own; a root holds only links into the tree"},
    {"WithALinkElsewhere",
     [](const Scratch& s) {
         // The name stays right and just the target changes, so a check that compared names alone
         // would miss this case.
         fs::remove(s.path / "build/layers/program/platform/vga.h");
         linkInto(s, "program", "platform/vga.h", "platform/machine.h");
     },
     "layers/program/platform/vga.h: links to "},
    {"WithoutARoot", [](const Scratch& s) { fs::remove_all(s.path / "build/layers/dataset"); },
     "layers/dataset: the layer has no include root"},
};

class Roots : public ::testing::TestWithParam<RootCase> {};

TEST_P(Roots, AreChecked) {
    const RootCase& c = GetParam();
    // A fresh folder for each case, so one case's change cannot reach the next.
    const Scratch s;
    makeRoots(s);
    c.change(s);
    const Faults faults = layers::checkRoots(s.path, s.path / "build/layers");
    if (*c.fault == '\0')
        EXPECT_TRUE(faults.empty()) << lines(faults);
    else
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
            // A match by beginning leaves out the parts that differ from run to run, such as the
            // scratch path after "links to ". Further faults from the same change are let pass.
            return f.starts_with(c.fault);
        })) << lines(faults);
}

INSTANTIATE_TEST_SUITE_P(Cases, Roots, ::testing::ValuesIn(RootCases), test::caseName);

// How a build compiles shell/menu.cpp, a program source.
struct CommandCase {
    const char* name;
    const char* flags; // @ stands for the scratch tree
    const char* fault; // "" for none
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

// The first two rows show that the path may follow -I directly or as a word of its own, and that a
// system path outside the tree is accepted. Faults write the option and its path apart, so
// -I@/build/layers/platform is expected back as "-I @/build/layers/platform".
const CommandCase CommandCases[] = {
    {"InItsRoot", "-I@/build/layers/program -isystem /usr/include/SDL2", ""},
    {"InItsRootWrittenApart", "-I @/build/layers/program", ""},
    {"InItsRootAndThePlatforms", "-I@/build/layers/program -I@/build/layers/platform",
     "shell/menu.cpp: compiled with -I @/build/layers/platform, besides its layer's root"},
    {"FromTheSourceRoot", "-I@/build/layers/program -I@",
     "shell/menu.cpp: compiled with -I @, besides its layer's root"},
    {"WithASystemPathIntoTheTree", "-I@/build/layers/program -isystem @/platform",
     "shell/menu.cpp: compiled with -isystem @/platform, which reaches into the tree"},
    {"WithAHeaderOfTheTreeForced", "-I@/build/layers/program -include @/platform/machine.h",
     "shell/menu.cpp: compiled with -include @/platform/machine.h, which reaches into the tree"},
    {"InAnotherRoot", "-I@/build/layers/host",
     "shell/menu.cpp: compiled with -I @/build/layers/host, besides its layer's root"},
};

// Puts the path of the scratch tree in place of each '@'. With "/t", "-I@/a -I@" becomes "-I/t/a
// -I/t".
std::string replaceAt(std::string text, const std::string& by) {
    // The search goes on behind the inserted text. Starting again at the same place would loop
    // forever if the path itself held an '@'.
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + by.size()))
        text.replace(at, 1, by);
    return text;
}

class Commands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Commands, AreChecked) {
    const CommandCase& c = GetParam();
    const Scratch s;
    makeRoots(s);
    // makeRoots writes folders and headers but no sources, so the one being compiled is added
    // here.
    s.write("shell/menu.cpp", "");
    const std::string tree = s.path.string();
    // A list with a single command, shaped as CMake writes it. The path goes in as it is, without
    // JSON or shell quoting, so the scratch path must hold no quotes, backslashes or spaces.
    const std::string json =
        "[\n{\n  \"directory\": \"" + tree + "/build\",\n  \"command\": \"/usr/bin/c++ " +
        replaceAt(c.flags, tree) + " -o x.o -c " + tree + "/shell/menu.cpp\",\n  \"file\": \"" +
        tree + "/shell/menu.cpp\",\n  \"output\": \"x.o\"\n}\n]\n";
    const Faults faults = layers::checkCompileCommands(
        s.path, s.path / "build/layers", {{"program", s.path / "shell/menu.cpp"}}, json);
    // Gets the same replacement as the flags, so that the expected text names the real scratch
    // path. An empty fault stays empty and still means none.
    const std::string fault = replaceAt(c.fault, tree);
    if (fault.empty())
        EXPECT_TRUE(faults.empty()) << lines(faults);
    else
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
            return f.starts_with(fault);
        })) << lines(faults);
}

INSTANTIATE_TEST_SUITE_P(Cases, Commands, ::testing::ValuesIn(CommandCases), test::caseName);

TEST(LayerRule, ASourceTheBuildDoesNotCompileIsRefused) {
    const fs::path tree = VELLORUM_SOURCE_DIR;
    // "[]" is valid JSON without a command, so the fault comes from the missing entry and not from
    // a text that cannot be parsed.
    const Faults faults =
        layers::checkCompileCommands(tree, fs::path(VELLORUM_BINARY_DIR) / "layers",
                                     {{"program", tree / "shell/menu.cpp"}}, "[]");
    // One listed source without a command must give one fault; the ASSERT also guards the access
    // to the first element below.
    ASSERT_EQ(faults.size(), 1u) << lines(faults);
    EXPECT_TRUE(
        faults[0].starts_with("shell/menu.cpp: listed as a source of program but not among"))
        << faults[0];
}

} // namespace
