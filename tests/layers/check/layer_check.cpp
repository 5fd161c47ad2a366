// layer_check TREE ROOTS SOURCES COMPILE_COMMANDS
// The layer rule on one build, run as part of building it: its include
// roots (ROOTS, build/layers), its sources (SOURCES, as cmake/layers.cmake
// lists them) and how each is compiled (the build's compile_commands.json).
// Prints every fault and exits 1 if there is one.
#include <fstream>
#include <iostream>
#include <sstream>

#include "layer_rule.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: layer_check TREE ROOTS SOURCES COMPILE_COMMANDS\n";
        return 2;
    }
    const layers::fs::path tree = argv[1], roots = argv[2];
    std::vector<layers::Source> sources;
    std::string error;
    if (!layers::readSources(argv[3], sources, error)) {
        std::cerr << "layer_check: " << error << "\n";
        return 2;
    }
    std::ifstream in(argv[4]);
    if (!in) {
        std::cerr << "layer_check: " << argv[4]
                  << ": cannot be read (CMAKE_EXPORT_COMPILE_COMMANDS)\n";
        return 2;
    }
    std::ostringstream json;
    json << in.rdbuf();

    layers::Faults faults = layers::checkRoots(tree, roots);
    for (const auto& found : {layers::checkBuild(tree, sources, false),
                              layers::checkCompileCommands(tree, roots, sources, json.str())})
        faults.insert(faults.end(), found.begin(), found.end());
    for (const std::string& fault : faults)
        std::cerr << fault << "\n";
    if (!faults.empty()) {
        std::cerr << "layer_check: " << faults.size()
                  << " include(s) or include path(s) cross the layers the wrong way "
                     "(the rule: cmake/layers.cmake)\n";
        return 1;
    }
    return 0;
}
