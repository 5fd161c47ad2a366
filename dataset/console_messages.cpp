// The music start-up's two failure messages for DOS print string: four
// leading spaces and no line end, so they sit alone on the cleared screen.
#include "dataset/data.h"

namespace data {

const uint8_t NotEnoughMemoryText[23] = {' ', ' ', ' ', ' ', 'N', 'o', 't', ' ', 'e', 'n', 'o', 'u',
                                         'g', 'h', ' ', 'm', 'e', 'm', 'o', 'r', 'y', '!', '$'};
const uint8_t FileNotFoundText[28] = {' ', ' ', ' ', ' ', 'F', 'i', 'l', 'e', ' ', 'o',
                                      'r', ' ', 'p', 'a', 't', 'h', ' ', 'n', 'o', 't',
                                      ' ', 'f', 'o', 'u', 'n', 'd', '!', '$'};

} // namespace data
