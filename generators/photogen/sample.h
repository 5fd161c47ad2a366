// The sample report's photos, rendered on demand: photogen writes them as
// the sample photo file, `vlt new` unpacks them into a new report folder.
#pragma once
#include "vlt/image_io.h"
#include "vlt/record.h"

#include <vector>

namespace photogen {

// Photo `number` (1..73) before quantising.
vlt::RgbImage samplePicture(int number);

// All 73 records, rendered on every processor; throws vlt::Error.
std::vector<vlt::Record> sampleRecords();

} // namespace photogen
