// The program's data set as the loader sees it: the built-in set as a data
// set in memory, and filling the program's arrays (dataset/data.h) from a set.
// Until the loader fills them they hold the built-in set.
#pragma once
#include "dataset/data_set.h"

namespace dataset {

const DataSet& builtinDataSet();

// Fills the program's arrays from `set`, which must be one that parseChunk
// accepts (the built-in set is): everything behind the pieces is zero, as
// in a freshly loaded program.
void installDataSet(const DataSet& set);

// Puts the built-in set back.
void installBuiltinDataSet();

} // namespace dataset
