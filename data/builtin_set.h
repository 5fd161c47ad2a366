// The built-in data set, the sample report's, as a data set in memory: what
// a photo file without a data chunk runs on.
#pragma once
#include "data/data_set.h"

namespace data {

DataSet builtinDataSet();

} // namespace data
