// The layer rule and its check, which every build runs (layer_check) and
// tests/layers runs on every build's list of sources. A layer sees whole
// folders, single headers of others, and the libraries named for it:
//
//   program   shell/ photo/ textpages/; platform/{bios,diag,dos,music,vga,
//             vga_ports}.h; dataset/{data,tables,photo_record}.h
//   platform  platform/ lib/; libxmp
//   dataset   dataset/ lib/
//   host      host/ platform/ lib/; shell/program.h; dataset/{loader,
//             data_set,photo_record}.h; SDL, X11, xcb, Emscripten
//   lib       lib/; libpng, zlib
//
// An include is checked in whatever form it is written: quoted, it must name
// a header of the tree (beside the file or from the root, never climbing
// with .. or from /) that the layer may see; in angle brackets, a header of
// the system or of a library the layer may use, never one of ours.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace layers {

namespace fs = std::filesystem;

struct Layer {
    std::string name;
    std::vector<std::string> folders;   // whole folders of the tree it sees
    std::vector<std::string> headers;   // single headers of other folders
    std::vector<std::string> rootOnly;  // in its root for a header above, not its to include
    std::vector<std::string> libraries; // the libraries whose headers it may include
    std::string why;
};

const std::vector<Layer>& rule();
const Layer* findLayer(const std::string& name);
// The layer of a file of the tree, by its top folder; "" for none.
std::string layerOfFile(const std::string& relative);

// One source of a build: its target's layer and its path.
struct Source {
    std::string layer;
    fs::path file;
    bool generated = false; // written by the build, outside the layers' folders
};

// Each fault as "file:line: what" or "file: what".
using Faults = std::vector<std::string>;
// File contents by path relative to the tree, read instead of the disk.
using Texts = std::map<std::string, std::string>;

// One build: every source lies in a folder of its target's layer, and every
// file of the layers' folders and every generated source keeps the rule. A
// generated source not yet written is left out unless `generatedToo`.
Faults checkBuild(const fs::path& tree, const std::vector<Source>& sources, bool generatedToo,
                  const Texts& texts = {});
// Every file of the layers' folders.
Faults checkTree(const fs::path& tree);

// The include roots of a build: each layer's holds exactly its folders and
// headers, each a link to the same place in the tree.
Faults checkRoots(const fs::path& tree, const fs::path& roots);

// A build's compile commands (compile_commands.json): each source is
// compiled with its layer's root as its one include path into the tree.
Faults checkCompileCommands(const fs::path& tree, const fs::path& roots,
                            const std::vector<Source>& sources, const std::string& json);

// A build's list of sources, "layer<TAB>file[<TAB>generated]" a line, as
// cmake/layers.cmake writes it.
bool readSources(const fs::path& list, std::vector<Source>& sources, std::string& error);

} // namespace layers
