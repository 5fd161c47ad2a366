// The layer rule, checked on the sources: the program (shell/, photo/,
// textpages/) talks only to platform/ and to its data set in dataset/;
// platform/ knows nothing of the program, the data set or a host; the host
// knows the platform and the data set, and of the program only its entry
// header. Any of them may use the small libraries in lib/, which stand on
// nothing of ours. The build gives each layer an include root of its own, so most
// wrong-way includes do not even compile; this also catches the ones a
// compiler would take (a path relative to the file, a library header).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> LayerOfFolder = {
    {"shell", "program"}, {"photo", "program"}, {"textpages", "program"}, {"platform", "platform"},
    {"dataset", "data"},  {"host", "host"},     {"lib", "lib"},
};

struct Rule {
    std::set<std::string> layers;       // the layers whose headers it may include
    std::set<std::string> headers;      // single headers of other layers it may include
    std::vector<std::string> libraries; // library headers it must not include (prefixes)
    const char* why;
};

const std::map<std::string, Rule> Rules = {
    {"program",
     {{"program", "platform", "data", "lib"},
      {},
      {"SDL", "xmp", "png"},
      "the program talks only to platform/ and its data set"}},
    {"platform",
     {{"platform", "lib"},
      {},
      {"SDL", "png"},
      "platform/ knows nothing of the program, the data set or a host"}},
    {"lib", {{"lib"}, {}, {"SDL", "xmp"}, "lib/ stands on nothing of ours"}},
    {"data",
     {{"data", "lib"}, {}, {"SDL", "xmp", "png"}, "the data set stands on nothing of ours"}},
    {"host",
     {{"host", "platform", "data", "lib"},
      {"shell/program.h"},
      {"xmp"},
      "the host knows the platform and of the program only its entry points (shell/program.h)"}},
};

// "file:line: what" for every include in the layers under `root` that
// crosses the wrong way.
std::vector<std::string> wrongWayIncludes(const fs::path& root) {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> faults;
    for (const auto& [folder, layer] : LayerOfFolder) {
        if (!fs::is_directory(root / folder)) continue;
        const Rule& rule = Rules.at(layer);
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                const std::string written = m[2];
                auto fault = [&](const std::string& target) {
                    faults.push_back(file + ":" + std::to_string(number) + ": includes " + target +
                                     ": " + rule.why);
                };
                if (m[1] == "<") {
                    for (const std::string& library : rule.libraries)
                        if (written.starts_with(library)) fault("<" + written + ">");
                    continue;
                }
                // Where the compiler finds it: beside the file first, then from a root.
                fs::path target = entry.path().parent_path() / written;
                if (!fs::exists(target)) target = root / written;
                if (!fs::exists(target)) continue; // not ours: the compiler's matter
                const std::string relative =
                    fs::relative(fs::weakly_canonical(target), fs::weakly_canonical(root))
                        .generic_string();
                const std::string top = relative.substr(0, relative.find('/'));
                const auto owner = LayerOfFolder.find(top);
                const bool allowed =
                    rule.headers.contains(relative) ||
                    (owner != LayerOfFolder.end() && rule.layers.contains(owner->second));
                if (!allowed) fault(relative);
            }
        }
    }
    std::sort(faults.begin(), faults.end());
    return faults;
}

TEST(LayerRule, TheTreeKeepsIt) {
    const std::vector<std::string> faults = wrongWayIncludes(VELLORUM_SOURCE_DIR);
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

// A small tree with every layer's headers and one file that includes `line`.
struct IncludeCase {
    const char* name;
    const char* file;
    const char* line;
    bool refused;
    friend void PrintTo(const IncludeCase& c, std::ostream* os) { *os << c.name; }
};

class LayerRuleOn : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(LayerRuleOn, OneInclude) {
    const IncludeCase& c = GetParam();
    const fs::path root = fs::temp_directory_path() /
                          ("vellorum-layers-" + std::to_string(::getpid()) + "-" + c.name);
    fs::remove_all(root);
    for (const char* header :
         {"shell/program.h", "shell/shell.h", "photo/photo.h", "platform/vga.h",
          "platform/vga_model.h", "dataset/data.h", "host/options.h", "lib/png_io.h",
          "tools/vlt/record.h", "tests/support/test_host.h"}) {
        fs::create_directories((root / header).parent_path());
        std::ofstream(root / header) << "#pragma once\n";
    }
    fs::create_directories((root / c.file).parent_path());
    std::ofstream(root / c.file) << "// a file\n#include <cstdint>\n" << c.line << "\n";

    const std::vector<std::string> faults = wrongWayIncludes(root);
    fs::remove_all(root);
    if (c.refused) {
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_TRUE(faults[0].starts_with(std::string(c.file) + ":3: includes ")) << faults[0];
    } else {
        EXPECT_TRUE(faults.empty()) << faults[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Includes, LayerRuleOn,
    ::testing::Values(
        IncludeCase{"PlatformOwnHeader", "platform/vga.cpp", "#include \"platform/vga_model.h\"",
                    false},
        IncludeCase{"PlatformBesideItself", "platform/vga.cpp", "#include \"vga_model.h\"", false},
        IncludeCase{"PlatformOfTheProgram", "platform/vga.cpp", "#include \"shell/shell.h\"", true},
        IncludeCase{"PlatformOfTheHost", "platform/vga.cpp", "#include \"host/options.h\"", true},
        IncludeCase{"PlatformOfTheDataSet", "platform/dos.cpp", "#include \"dataset/data.h\"",
                    true},
        IncludeCase{"PlatformOfSdl", "platform/vga.cpp", "#include <SDL.h>", true},
        IncludeCase{"ProgramOfThePlatform", "shell/menu.cpp", "#include \"platform/vga.h\"", false},
        IncludeCase{"ProgramOfItsData", "photo/photo.cpp", "#include \"dataset/data.h\"", false},
        IncludeCase{"ProgramAcrossItself", "photo/photo.cpp", "#include \"shell/shell.h\"", false},
        IncludeCase{"ProgramOfTheHost", "shell/menu.cpp", "#include \"host/options.h\"", true},
        IncludeCase{"ProgramOfTheHostByRelativePath", "shell/menu.cpp",
                    "#include \"../host/options.h\"", true},
        IncludeCase{"ProgramOfTheModel", "textpages/reader.cpp",
                    "#  include \"platform/vga_model.h\"", false},
        IncludeCase{"ProgramOfATool", "shell/menu.cpp", "#include \"tools/vlt/record.h\"", true},
        IncludeCase{"ProgramOfTheTests", "photo/photo.cpp",
                    "#include \"tests/support/test_host.h\"", true},
        IncludeCase{"ProgramOfTheMusicPlayer", "shell/startup.cpp", "#include <xmp.h>", true},
        IncludeCase{"HostOfThePlatform", "host/window.cpp", "#include \"platform/vga.h\"", false},
        IncludeCase{"HostOfTheEntryPoints", "host/main.cpp", "#include \"shell/program.h\"", false},
        IncludeCase{"HostOfTheProgramInsides", "host/main.cpp", "#include \"shell/shell.h\"", true},
        IncludeCase{"HostOfAPhotoHeader", "host/window.cpp", "#include \"photo/photo.h\"", true},
        IncludeCase{"HostOfTheMusicPlayer", "host/window.cpp", "#include <xmp.h>", true},
        IncludeCase{"HostOfALibrary", "host/window.cpp", "#include \"lib/png_io.h\"", false},
        IncludeCase{"LibraryOfTheHost", "lib/png_io.cpp", "#include \"host/options.h\"", true},
        IncludeCase{"DataOfThePlatform", "dataset/tables.cpp", "#include \"platform/vga.h\"",
                    true}),
    [](const ::testing::TestParamInfo<IncludeCase>& info) { return std::string(info.param.name); });

} // namespace
