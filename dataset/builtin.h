// The built-in data set, the sample report's, as datasetgen packs it from
// the sample's folder (data/): its data chunk, read back at start with every
// check a report's own chunk gets. The palettes are hand-written
// (dataset/palettes.cpp): every picture of a report is drawn in them. The
// program never reads these: the loader installs the set into the program's
// data segment (dataset/data.h).
#pragma once
#include "dataset/data.h"

#include <cstddef>

namespace data::builtin {

extern const uint8_t Chunk[];
extern const size_t ChunkSize;

extern const uint8_t MenuPalette[Palette16Size];
extern const uint8_t TextPalette[Palette16Size];

} // namespace data::builtin
